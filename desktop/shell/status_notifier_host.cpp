#include "status_notifier_host.hpp"

#include <string_view>
#include <utility>

namespace quorvel {

namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kHostProperty = "IsStatusNotifierHostRegistered";
constexpr int kAskTimeoutMs = 2000;

GVariant* host_property_arguments() { return g_variant_new("(ss)", kWatcher, kHostProperty); }

// The property's value in a Get reply; false when the reply is not the boolean it should be.
bool host_registered(GVariant* reply) {
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  const bool registered = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  g_variant_unref(value);
  return registered;
}

struct Question {
  StatusNotifierHostWatch* watch;
  std::uint64_t number;
};

}  // namespace

StatusNotifierHostWatch::StatusNotifierHostWatch(OnChange on_change) : on_change_(std::move(on_change)) {
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus_) return;
  cancellable_ = g_cancellable_new();
  // A watcher is never started for this question: only one that runs counts.
  if (GVariant* reply = g_dbus_connection_call_sync(bus_, kWatcher, kWatcherPath, "org.freedesktop.DBus.Properties",
                                                    "Get", host_property_arguments(), G_VARIANT_TYPE("(v)"),
                                                    G_DBUS_CALL_FLAGS_NO_AUTO_START, kAskTimeoutMs, nullptr, nullptr)) {
    present_ = host_registered(reply);
    g_variant_unref(reply);
  }
  name_watch_ = g_bus_watch_name_on_connection(
      bus_, kWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        static_cast<StatusNotifierHostWatch*>(self)->ask();
      },
      +[](GDBusConnection*, const gchar*, gpointer self) {
        auto* watch = static_cast<StatusNotifierHostWatch*>(self);
        ++watch->asked_;  // an answer still on its way is from the watcher that went
        watch->set(false);
      },
      this, nullptr);
  // StatusNotifierHostRegistered and ...Unregistered (the watcher of KDE sends no property change;
  // a host leaving may leave others), and PropertiesChanged where a watcher sends it: each one
  // means asking again.
  signals_ = g_dbus_connection_signal_subscribe(
      bus_, kWatcher, nullptr, nullptr, kWatcherPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* member, GVariant*,
          gpointer self) {
        const std::string_view name(member);
        if (std::string_view(interface) == "org.freedesktop.DBus.Properties" ||
            name == "StatusNotifierHostRegistered" || name == "StatusNotifierHostUnregistered") {
          static_cast<StatusNotifierHostWatch*>(self)->ask();
        }
      },
      this, nullptr);
}

StatusNotifierHostWatch::~StatusNotifierHostWatch() {
  if (!bus_) return;
  g_cancellable_cancel(cancellable_);
  g_dbus_connection_signal_unsubscribe(bus_, signals_);
  g_bus_unwatch_name(name_watch_);
  g_object_unref(cancellable_);
  g_object_unref(bus_);
}

void StatusNotifierHostWatch::ask() {
  auto* question = new Question{this, ++asked_};
  g_dbus_connection_call(
      bus_, kWatcher, kWatcherPath, "org.freedesktop.DBus.Properties", "Get", host_property_arguments(),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kAskTimeoutMs, cancellable_,
      +[](GObject* bus, GAsyncResult* result, gpointer data) {
        auto* question = static_cast<Question*>(data);
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
        const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (!cancelled && question->number == question->watch->asked_) {
          // A watcher that cannot answer shows nothing.
          question->watch->set(reply && host_registered(reply));
        }
        if (reply) g_variant_unref(reply);
        if (error) g_error_free(error);
        delete question;
      },
      question);
}

void StatusNotifierHostWatch::set(bool present) {
  if (present == present_) return;
  present_ = present;
  if (on_change_) on_change_(present);
}

}  // namespace quorvel
