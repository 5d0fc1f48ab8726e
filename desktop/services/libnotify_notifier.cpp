/*
 * Shows toasts through libnotify once register_identity has initialised the library and stored the
 * icon. show_toast builds each notification from the toast and the server's capabilities, connects
 * action and closed callbacks, and keeps the shown notification in `kept` under a number.
 * Callbacks reach the notifier only through a weak pointer to the shared part, so one arriving
 * after the notifier is gone does nothing. An action passes its activation text to the current
 * handler, and actions and most closings release the kept notification from a later idle callback.
 */
#include "libnotify_notifier.hpp"

#include <libnotify/notify.h>

#include <utility>
#include <vector>

#include "base/error.hpp"
#include "shell/reminders/reminder_actions.hpp"
#include "shell/reminders/toast_content.hpp"

namespace quorvel {

struct LibnotifyNotifier::Shared {
  KeptToasts kept;
  std::mutex mutex;
  ActivationHandler handler;
  std::string icon;

  // Returns a copy taken under the lock, so the handler runs without the mutex held and a
  // concurrent set_activation_handler cannot change it mid-call.
  ActivationHandler current_handler() {
    std::lock_guard lock(mutex);
    return handler;
  }
};

namespace {

// What an action callback needs: the notifier's shared part, the toast's number and content.
struct ActionData {
  std::weak_ptr<LibnotifyNotifier::Shared> shared;
  std::uint64_t number;
  // Each action gets its own copy of the content, deleted by free_action when libnotify drops the
  // action.
  NotificationContent content;
};

// Lets the kept notification go from an idle callback, never from inside one of its own signals.
struct Release {
  std::weak_ptr<LibnotifyNotifier::Shared> shared;
  std::uint64_t number;
};

void release_later(const std::weak_ptr<LibnotifyNotifier::Shared>& shared, std::uint64_t number) {
  // Idle priority, so the removal runs after the signal that asked for it has returned and the
  // notification is not unreferenced during its own emission.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        auto* release = static_cast<Release*>(data);
        if (auto shared = release->shared.lock()) shared->kept.remove(release->number);
        return G_SOURCE_REMOVE;
      },
      new Release{shared, number}, [](gpointer data) { delete static_cast<Release*>(data); });
}

void on_action(NotifyNotification*, char* key, gpointer data) {
  auto* action = static_cast<ActionData*>(data);
  auto shared = action->shared.lock();
  if (!shared) return;
  if (std::optional<std::string> activation = activation_for(action->content, key ? key : "")) {
    if (auto handler = shared->current_handler()) handler(*activation);
  }
  release_later(action->shared, action->number);
}

void free_action(gpointer data) { delete static_cast<ActionData*>(data); }

void on_closed(NotifyNotification* notification, gpointer data) {
  auto* release = static_cast<Release*>(data);
  auto shared = release->shared.lock();
  if (!shared) return;
  const gint reason = notify_notification_get_closed_reason(notification);
  std::optional<int> read;
  // Only reasons 1 to 4 are taken as read; any other value leaves `read` empty, and the toast is
  // then released.
  if (reason >= 1 && reason <= 4) read = reason;
  // Expiry keeps the notification object in `kept`, so its action callbacks stay connected; every
  // other closing releases it.
  if (read == kClosedExpired) return;
  release_later(release->shared, release->number);
}

std::vector<std::string> server_capabilities() {
  std::vector<std::string> out;
  GList* caps = notify_get_server_caps();
  for (GList* item = caps; item; item = item->next) out.emplace_back(static_cast<const char*>(item->data));
  g_list_free_full(caps, g_free);
  return out;
}

}  // namespace

LibnotifyNotifier::LibnotifyNotifier() : shared_(std::make_shared<Shared>()) {}

LibnotifyNotifier::~LibnotifyNotifier() { close(); }

tasks_core::Status LibnotifyNotifier::register_identity(std::string_view app_name, const std::filesystem::path& icon) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->icon = icon.string();
  }
  if (!notify_init(std::string(app_name).c_str())) {
    return tasks_core::CoreError::internal("the notification library could not start");
  }
  return {};
}

tasks_core::Status LibnotifyNotifier::show_toast(const Toast& toast) {
  if (!notify_is_initted()) return tasks_core::CoreError::internal("the notifier is not registered");
  const NotificationContent content = notification_content(toast, server_capabilities());
  std::string icon;
  {
    std::lock_guard lock(shared_->mutex);
    icon = shared_->icon;
  }
  NotifyNotification* notification = notify_notification_new(
      content.summary.c_str(), content.body ? content.body->c_str() : nullptr, icon.empty() ? nullptr : icon.c_str());
  notify_notification_set_hint(notification, "desktop-entry", g_variant_new_string(std::string(kDesktopEntry).c_str()));
  if (content.sound_name) {
    notify_notification_set_hint(notification, "sound-name", g_variant_new_string(content.sound_name->c_str()));
  }
  // A reminder never expires on its own and stays until the user acts on it or closes it.
  if (content.reminder) notify_notification_set_timeout(notification, NOTIFY_EXPIRES_NEVER);

  // The number is taken before showing, so each callback's data names the toast; it enters `kept`
  // only once the show has succeeded.
  const std::uint64_t number = shared_->kept.next_number();
  for (const NotificationAction& action : content.actions) {
    notify_notification_add_action(notification, action.key.c_str(), action.label.c_str(), on_action,
                                   new ActionData{shared_, number, content}, free_action);
  }
  g_signal_connect_data(
      notification, "closed", G_CALLBACK(on_closed), new Release{shared_, number},
      [](gpointer data, GClosure*) { delete static_cast<Release*>(data); }, GConnectFlags(0));

  GError* error = nullptr;
  if (!notify_notification_show(notification, &error)) {
    std::string text = error ? error->message : "the notification server did not answer";
    if (error) g_error_free(error);
    g_object_unref(notification);
    return tasks_core::CoreError::internal(std::move(text));
  }
  // The kept entry owns this function's reference; its deleter unrefs the notification when the
  // entry is removed or cleared.
  shared_->kept.add(number, std::shared_ptr<void>(notification, [](void* object) { g_object_unref(object); }));
  return {};
}

void LibnotifyNotifier::set_activation_handler(ActivationHandler handler) {
  std::lock_guard lock(shared_->mutex);
  shared_->handler = std::move(handler);
}

void LibnotifyNotifier::close() {
  // The handler is cleared first, so an action arriving while the kept notifications are being
  // dropped finds no handler.
  set_activation_handler(nullptr);
  shared_->kept.clear();
}

void route_notifier_activations(const ShellApp& app, LibnotifyNotifier& notifier) {
  // The handler holds the handle while the notifier is open; close() lets it go.
  notifier.set_activation_handler([app](const std::string& activation) {
    handle_reminder_action(app, parse_activation(activation, kDefaultSnoozeMinutes));
  });
}

}  // namespace quorvel
