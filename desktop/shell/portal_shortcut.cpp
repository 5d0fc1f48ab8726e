/*
 * Drives the portal's GlobalShortcuts interface asynchronously over the session bus.
 * register_shortcut opens a session with CreateSession, session_created then asks BindShortcuts,
 * and shortcuts_bound checks what the desktop bound. Each portal call goes through request, which
 * subscribes to the Response of the predicted request path before calling and later hands the
 * answer, with the round it began in, to a member function. Every registration and every
 * unregister_all moves round_ on, so answers of an older round are dropped and a session they
 * opened is closed. Failures meet in refuse, which closes the session and reports through
 * on_refused_.
 */
#include "portal_shortcut.hpp"

#include <memory>
#include <optional>
#include <utility>

#include "base/log.hpp"

namespace quorvel {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kShortcutId = "quick-add";
constexpr std::string_view kLog = "quorvel_lib";
// Answers to the methods come at once; only the Response of a request may wait for the user.
constexpr int kCallTimeoutMs = 5000;

// A text or object path member of a vardict; empty when it is missing or of another type.
std::string vardict_text(GVariant* dict, const char* key) {
  // A null expected type lets any value through; the returned reference is ours and is released
  // below.
  GVariant* value = g_variant_lookup_value(dict, key, nullptr);
  if (!value) return {};
  std::string text;
  // Both types are read as text, so the handle comes through whether the portal sends a string or
  // an object path.
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)) {
    text = g_variant_get_string(value, nullptr);
  }
  g_variant_unref(value);
  return text;
}

// The request object's path the portal makes for our token: our unique name without its ":" and
// with "_" for ".". Subscribing to it before the call leaves no gap for the answer to slip through.
std::string request_path(GDBusConnection* bus, const std::string& token) {
  // Example: unique name ":1.42" and token "quorvel3" give
  // "/org/freedesktop/portal/desktop/request/1_42/quorvel3".
  std::string sender = g_dbus_connection_get_unique_name(bus);
  if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
  for (char& c : sender) c = c == '.' ? '_' : c;
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

}  // namespace

// One request's state, shared by its Response subscription and its call callback; answered lets
// only the first of the two act, and round is round_ as it was when the request began.
struct PortalShortcut::Step {
  PortalShortcut* owner;
  std::uint64_t round;
  Answer answer;
  guint subscription = 0;
  bool answered = false;
};

PortalShortcut::PortalShortcut(OnPress on_press, OnRefused on_refused)
    : on_press_(std::move(on_press)), on_refused_(std::move(on_refused)) {
  // Without a session bus, bus_ stays null and every method returns early: offered is false,
  // registering fails and the destructor does nothing.
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus_) return;
  cancellable_ = g_cancellable_new();
  // Subscribed for the object's whole life; presses are filtered in the handler rather than by
  // resubscribing per session.
  activated_ = g_dbus_connection_signal_subscribe(
      bus_, kPortal, kShortcuts, "Activated", kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
          gpointer data) {
        auto* self = static_cast<PortalShortcut*>(data);
        // g_variant_get below needs exactly this type, so anything else is ignored.
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
        const gchar* session = nullptr;
        const gchar* id = nullptr;
        // The &o and &s forms borrow strings from parameters; the timestamp and options are
        // skipped.
        g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
        // Only our id in the session open now counts, so once session_ is emptied by
        // unregister_all or refuse, presses stop at once.
        if (!self->session_.empty() && self->session_ == session && std::string_view(id) == kShortcutId &&
            self->on_press_) {
          self->on_press_();
        }
      },
      this, nullptr);
}

PortalShortcut::~PortalShortcut() {
  if (!bus_) return;
  (void)unregister_all();
  // Calls still on their way then finish as cancelled and return without touching this object.
  g_cancellable_cancel(cancellable_);
  // Dropping the waiting subscriptions runs their destroy notifies, which free their copies of
  // each step.
  for (guint subscription : waiting_) g_dbus_connection_signal_unsubscribe(bus_, subscription);
  g_dbus_connection_signal_unsubscribe(bus_, activated_);
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  g_object_unref(cancellable_);
  g_object_unref(bus_);
}

bool PortalShortcut::offered() {
  if (!bus_) return false;
  // Blocks up to kCallTimeoutMs; any reply of type (v) counts, while an error or a timeout means
  // not offered.
  GVariant* reply = g_dbus_connection_call_sync(bus_, kPortal, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                                                g_variant_new("(ss)", kShortcuts, "version"), G_VARIANT_TYPE("(v)"),
                                                G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

tasks_core::Status PortalShortcut::register_shortcut(const Accelerator& accelerator) {
  if (!bus_) return tasks_core::CoreError::internal("there is no session bus");
  (void)unregister_all();
  // Kept because the BindShortcuts arguments are built later, from session_created.
  trigger_ = portal_trigger(accelerator);
  request(
      "CreateSession",
      +[](PortalShortcut& self, const std::string& token) -> GVariant* {
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        // Shares the counter with request tokens: the first registration sends "quorvel1" and
        // "quorvel_session2".
        const std::string session_token = "quorvel_session" + std::to_string(++self.tokens_);
        g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(session_token.c_str()));
        return g_variant_new("(a{sv})", &options);
      },
      &PortalShortcut::session_created);
  // Success means only that the request is on its way.
  return {};
}

tasks_core::Status PortalShortcut::unregister_all() {
  // The round moves on before anything else, so every answer still on its way is dropped.
  ++round_;
  if (!session_.empty()) close_session(std::exchange(session_, std::string()));
  return {};
}

void PortalShortcut::request(const char* method, GVariant* (*arguments)(PortalShortcut&, const std::string& token),
                             Answer answer) {
  const std::string token = "quorvel" + std::to_string(++tokens_);
  // The call's user data is this heap shared_ptr and the subscription gets its own heap copy, so
  // the step lives until both are done.
  auto* step = new std::shared_ptr<Step>(std::make_shared<Step>(Step{this, round_, answer}));
  // The subscription and the call each hold the step; whichever ends last frees it.
  (*step)->subscription = g_dbus_connection_signal_subscribe(
      bus_, kPortal, "org.freedesktop.portal.Request", "Response", request_path(bus_, token).c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
          gpointer data) {
        // Copied first because stop_waiting unsubscribes, which runs the destroy notify that
        // deletes the pointer data refers to.
        std::shared_ptr<Step> step = *static_cast<std::shared_ptr<Step>*>(data);
        // A failing call may already have handled this request.
        if (step->answered) return;
        step->answered = true;
        step->owner->stop_waiting(step->subscription);
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) {
          step->owner->refuse(step->round, "the desktop portal answered in an unknown form");
          return;
        }
        guint32 response = 2;
        GVariant* results = nullptr;
        g_variant_get(parameters, "(u@a{sv})", &response, &results);
        (step->owner->*step->answer)(step->round, response, results);
        g_variant_unref(results);
      },
      new std::shared_ptr<Step>(*step), +[](gpointer data) { delete static_cast<std::shared_ptr<Step>*>(data); });
  // Kept so stop_waiting unsubscribes once and the destructor can drop whatever still waits.
  waiting_.insert((*step)->subscription);
  // The returned request handle is not read: its path was predicted by request_path and subscribed
  // above.
  g_dbus_connection_call(
      bus_, kPortal, kPortalPath, kShortcuts, method, arguments(*this, token), G_VARIANT_TYPE("(o)"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable_,
      +[](GObject* bus, GAsyncResult* result, gpointer data) {
        // Frees the call's copy of the step on every return path.
        std::unique_ptr<std::shared_ptr<Step>> held(static_cast<std::shared_ptr<Step>*>(data));
        Step& step = **held;
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
        // A reply says only that the request was accepted; its outcome comes as the Response.
        if (reply) {
          g_variant_unref(reply);
          return;
        }
        const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        const std::string message = error->message;
        g_error_free(error);
        // Only the destructor cancels, so on cancellation the owner may be gone and is not
        // touched.
        if (cancelled || step.answered) return;
        step.answered = true;
        // A failed call brings no Response, so the wait ends here.
        step.owner->stop_waiting(step.subscription);
        step.owner->refuse(step.round, "the desktop portal failed: " + message);
      },
      step);
}

void PortalShortcut::session_created(std::uint64_t round, guint32 response, GVariant* results) {
  // Example: response 1 leaves session empty and gives "declined"; response 0 without a
  // session_handle gives "opened no session".
  const std::string session = response == 0 ? vardict_text(results, "session_handle") : std::string();
  if (round != round_) {
    // Released or replaced while the session was being made: it is not wanted.
    if (!session.empty()) close_session(session);
    return;
  }
  if (session.empty()) {
    refuse(round, response == 1 ? "the desktop declined a shortcut session" : "the desktop portal opened no session");
    return;
  }
  // Set before BindShortcuts, whose arguments read it and whose Activated presses are matched
  // against it.
  session_ = session;
  request(
      "BindShortcuts",
      +[](PortalShortcut& self, const std::string& token) -> GVariant* {
        GVariantBuilder shortcut;
        g_variant_builder_init(&shortcut, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&shortcut, "{sv}", "description", g_variant_new_string("Open Quorvel's quick add box"));
        g_variant_builder_add(&shortcut, "{sv}", "preferred_trigger", g_variant_new_string(self.trigger_.c_str()));
        GVariantBuilder shortcuts;
        g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
        g_variant_builder_add(&shortcuts, "(s@a{sv})", kShortcutId, g_variant_builder_end(&shortcut));
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        // The empty string is the parent window.
        return g_variant_new("(oa(sa{sv})sa{sv})", self.session_.c_str(), &shortcuts, "", &options);
      },
      &PortalShortcut::shortcuts_bound);
}

void PortalShortcut::shortcuts_bound(std::uint64_t round, guint32 response, GVariant* results) {
  // After the round moved on, the session was already closed by unregister_all or a new
  // registration.
  if (round != round_) return;
  if (response != 0) {
    refuse(round, response == 1 ? "the user declined it" : "the desktop portal could not bind it");
    return;
  }
  // Null when the results hold no shortcuts member of this type.
  GVariant* bound = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
  std::optional<std::string> trigger;
  if (bound) {
    GVariantIter iter;
    g_variant_iter_init(&iter, bound);
    const gchar* id = nullptr;
    GVariant* properties = nullptr;
    while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
      // A match without a trigger description still counts as bound, with an empty text, and the
      // log then leaves out " to ".
      if (std::string_view(id) == kShortcutId) trigger = vardict_text(properties, "trigger_description");
      g_variant_unref(properties);
    }
    g_variant_unref(bound);
  }
  if (!trigger) {
    refuse(round, "the desktop bound no keys to it");
    return;
  }
  tasks_core::log_info(kLog, "the desktop bound the quick add shortcut{}{}", trigger->empty() ? "" : " to ", *trigger);
}

void PortalShortcut::refuse(std::uint64_t round, const std::string& reason) {
  // A refusal from an older round neither closes the current session nor reaches on_refused_.
  if (round != round_) return;
  if (!session_.empty()) close_session(std::exchange(session_, std::string()));
  if (on_refused_) on_refused_(reason);
}

void PortalShortcut::stop_waiting(guint subscription) {
  // The erase count keeps a subscription from being dropped twice.
  if (waiting_.erase(subscription) > 0) g_dbus_connection_signal_unsubscribe(bus_, subscription);
}

void PortalShortcut::close_session(const std::string& handle) {
  // Sent without a callback or cancellable, and without starting a portal that is not running.
  g_dbus_connection_call(bus_, kPortal, handle.c_str(), "org.freedesktop.portal.Session", "Close", nullptr, nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, nullptr, nullptr);
}

}  // namespace quorvel
