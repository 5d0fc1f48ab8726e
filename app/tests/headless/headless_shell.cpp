/*
 * Stands in for a shell without a display: each service call becomes one JSON line printed through
 * the shared LinePrinter, windows are only visible, focused and minimized flags kept in a
 * mutex-guarded map, and the services named in `failing` answer a "switched off" error that is
 * also added to their line. Purely printed services go through act, calls handed to a real
 * notifier go through delegate, and launch-at-login changes go through autostart_action, which
 * runs them on the real entry. Exit requests keep the first code and quit the GLib loop that run()
 * is blocked in.
 */
#include "headless_shell.hpp"

#include <glib.h>

#include <string_view>
#include <utility>

#include "base/error.hpp"
#include "gio_link_opener.hpp"

namespace quorvel::headless {

namespace {

// The error every switched-off service answers; its text is what appears under "error" in the
// printed line.
tasks_core::CoreError switched_off(const std::string& service) {
  return tasks_core::CoreError::internal("the " + service + " service is switched off for this run");
}

}  // namespace

// The set is built on the first call; main's read_switches uses this to stop on an unknown --fail=
// service.
bool is_failable_service(const std::string& name) {
  static const std::set<std::string> services{"tray", "shortcut",       "notifier", "quick-add-window",
                                              "link", "launch-at-login"};
  return services.count(name) > 0;
}

// The shell takes a loop reference of its own, released in the destructor. The main window is
// recorded before any create call, so exists(kMainWindow) is true from the start and its window
// starts hidden and unfocused.
HeadlessShell::HeadlessShell(std::shared_ptr<LinePrinter> printer, GMainLoop* loop, std::set<std::string> failing)
    : printer_(std::move(printer)), loop_(g_main_loop_ref(loop)), failing_(std::move(failing)) {
  windows_[std::string(kMainWindow)] = Window{};
}

HeadlessShell::~HeadlessShell() { g_main_loop_unref(loop_); }

// The outcome is success unless the service is in failing_; the line is printed in both cases,
// with the error text added only on failure.
tasks_core::Status HeadlessShell::act(nlohmann::ordered_json line, const std::string& service) {
  tasks_core::Status outcome;
  if (failing_.count(service)) {
    outcome = switched_off(service);
    line["error"] = outcome.error().text;
  }
  printer_->print(line);
  return outcome;
}

// Here the outcome comes from the real callee, so only its error is added, formatted with
// core_error_message rather than the raw text.
tasks_core::Status HeadlessShell::delegate(nlohmann::ordered_json line, tasks_core::Status outcome) {
  if (!outcome.ok()) line["error"] = tasks_core::core_error_message(outcome.error());
  printer_->print(line);
  return outcome;
}

// Keys of `extra` are copied after "action" and "window" and would overwrite them on a clash. The
// mutex is held only while the map is read and changed, and the line is printed after it is
// released. An unknown label changes nothing and answers "no window <label>"; "position" and
// "center" only print their line, with no flag changed.
tasks_core::Status HeadlessShell::window_action(const char* action, std::string_view label,
                                                nlohmann::ordered_json extra) {
  nlohmann::ordered_json line{{"action", action}, {"window", label}};
  for (auto& [key, value] : extra.items()) line[key] = value;
  tasks_core::Status outcome;
  {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) {
      outcome = tasks_core::CoreError::internal("no window " + std::string(label));
    } else {
      const std::string_view name(action);
      Window& window = it->second;
      if (name == "show") {
        window.visible = true;
      } else if (name == "hide") {
        window.visible = false;
        window.focused = false;
      } else if (name == "unminimize") {
        window.minimized = false;
      } else if (name == "focus") {
        // Focus is exclusive: the named window becomes focused and every other window loses focus,
        // so focusing the quick-add window clears the main window's flag.
        for (auto& [other, state] : windows_) state.focused = other == label;
      }
    }
  }
  if (!outcome.ok()) line["error"] = outcome.error().text;
  printer_->print(line);
  return outcome;
}

bool HeadlessShell::exists(std::string_view label) {
  std::lock_guard lock(mutex_);
  return windows_.find(label) != windows_.end();
}

tasks_core::Status HeadlessShell::show(std::string_view label) { return window_action("show", label); }
tasks_core::Status HeadlessShell::hide(std::string_view label) { return window_action("hide", label); }
tasks_core::Status HeadlessShell::unminimize(std::string_view label) { return window_action("unminimize", label); }
tasks_core::Status HeadlessShell::set_focus(std::string_view label) { return window_action("focus", label); }

// Queries print nothing; an unknown label answers the same "no window" error as the actions.
tasks_core::Result<bool> HeadlessShell::is_visible(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return tasks_core::CoreError::internal("no window " + std::string(label));
  return it->second.visible;
}

tasks_core::Result<bool> HeadlessShell::is_focused(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return tasks_core::CoreError::internal("no window " + std::string(label));
  return it->second.focused;
}

tasks_core::Status HeadlessShell::set_position(std::string_view label, ScreenPoint point) {
  return window_action("position", label, {{"x", point.x}, {"y", point.y}});
}

tasks_core::Status HeadlessShell::center(std::string_view label) { return window_action("center", label); }

// The quick-add window is recorded only when creation succeeds, so with "quick-add-window"
// switched off later actions on it fail with "no window".
tasks_core::Status HeadlessShell::create_quick_add_window() {
  nlohmann::ordered_json line{{"action", "create"}, {"window", kQuickAddWindow}};
  tasks_core::Status outcome = act(line, "quick-add-window");
  if (outcome.ok()) {
    std::lock_guard lock(mutex_);
    // Creating it again resets its record to hidden, unfocused and not minimized.
    windows_[std::string(kQuickAddWindow)] = Window{};
  }
  return outcome;
}

// There is never a pointer and no monitor is found at a point; callers fall back on the primary
// monitor.
std::optional<ScreenPoint> HeadlessShell::pointer_position() { return std::nullopt; }

std::optional<Monitor> HeadlessShell::monitor_at(ScreenPoint) { return std::nullopt; }

std::optional<Monitor> HeadlessShell::primary_monitor() { return Monitor{{0, 0}, 1920, 1080, 1.0}; }

tasks_core::Status HeadlessShell::emit_to(EventTarget target, const std::string& name,
                                          const nlohmann::ordered_json& payload) {
  // An invalid event name is refused without printing anything.
  if (!valid_event_name(name)) return tasks_core::CoreError::internal("invalid event name: " + name);
  printer_->print({{"event", name}, {"target", event_target_name(target)}, {"payload", payload}});
  return {};
}

void HeadlessShell::request_exit(int code) {
  printer_->print({{"action", "exit"}, {"code", code}});
  // exchange() lets only the first request set the code; later requests are still printed and quit
  // the loop again. For exit(3) followed by exit(0), exit_code() answers 3.
  if (!exit_requested_.exchange(true)) exit_code_ = code;
  g_main_loop_quit(loop_);
}

tasks_core::Status HeadlessShell::register_shortcut(const Accelerator& accelerator) {
  return act({{"action", "shortcut-register"}, {"shortcut", accelerator.text}}, "shortcut");
}

// Clearing shortcuts never fails, even when "shortcut" is switched off.
tasks_core::Status HeadlessShell::unregister_all() {
  printer_->print({{"action", "shortcut-unregister-all"}});
  return {};
}

tasks_core::Status HeadlessShell::register_identity(std::string_view app_name, const std::filesystem::path& icon) {
  nlohmann::ordered_json line{{"action", "notifier-identity"}, {"name", app_name}, {"icon", icon.string()}};
  // The real notifier is used only when it is set and "notifier" is not switched off; otherwise
  // act prints the line and fails only if the service is switched off.
  if (notifier_ && !failing_.count("notifier"))
    return delegate(std::move(line), notifier_->register_identity(app_name, icon));
  return act(std::move(line), "notifier");
}

tasks_core::Status HeadlessShell::show_toast(const Toast& toast) {
  nlohmann::ordered_json line{{"action", "toast"}, {"title", toast.title}, {"body", toast.body}};
  // An absent uid is printed as JSON null, so both keys always appear in a toast line.
  line["actionUid"] = toast.action_uid ? nlohmann::ordered_json(*toast.action_uid) : nlohmann::ordered_json(nullptr);
  line["launchUid"] = toast.launch_uid ? nlohmann::ordered_json(*toast.launch_uid) : nlohmann::ordered_json(nullptr);
  if (notifier_ && !failing_.count("notifier")) return delegate(std::move(line), notifier_->show_toast(toast));
  return act(std::move(line), "notifier");
}

tasks_core::Status HeadlessShell::build(const TrayModel& model) {
  nlohmann::ordered_json menu = nlohmann::ordered_json::array();
  for (const TrayMenuItem& item : model.menu) {
    // A separator prints only {"separator":true}, without id or label.
    if (item.is_separator())
      menu.push_back({{"separator", true}});
    else
      menu.push_back({{"id", item.id}, {"label", item.label}});
  }
  return act({{"action", "tray"}, {"id", model.id}, {"tooltip", model.tooltip}, {"menu", menu}}, "tray");
}

// A switched-off service answers the error; with no entry set, the entry never exists.
tasks_core::Result<bool> HeadlessShell::exists() {
  if (failing_.count("launch-at-login")) return switched_off("launch-at-login");
  return autostart_ ? autostart_->exists() : tasks_core::Result<bool>(false);
}

tasks_core::Status HeadlessShell::add() { return autostart_action("launch-at-login-add", &LaunchAtLogin::add); }

tasks_core::Status HeadlessShell::remove() {
  return autostart_action("launch-at-login-remove", &LaunchAtLogin::remove);
}

// `change` is a member of LaunchAtLogin applied to the real entry. With no entry set, the outcome
// stays success and only the line is printed.
tasks_core::Status HeadlessShell::autostart_action(const char* action, tasks_core::Status (LaunchAtLogin::*change)()) {
  nlohmann::ordered_json line{{"action", action}};
  tasks_core::Status outcome;
  if (failing_.count("launch-at-login"))
    outcome = switched_off("launch-at-login");
  else if (autostart_)
    outcome = ((*autostart_).*change)();
  if (!outcome.ok()) line["error"] = tasks_core::core_error_message(outcome.error());
  printer_->print(line);
  return outcome;
}

tasks_core::Status HeadlessShell::open(std::string_view uri) {
  // A switched-off link service stops before anything is opened; otherwise the line is printed and
  // GioLinkOpener opens the URI for real.
  if (auto switched = act({{"action", "open-link"}, {"uri", uri}}, "link"); !switched.ok()) return switched;
  return GioLinkOpener().open(uri);
}

// Window state is not remembered: restoring and saving always succeed and do nothing.
tasks_core::Status HeadlessShell::restore(std::string_view) { return {}; }

tasks_core::Status HeadlessShell::save(std::string_view) { return {}; }

}  // namespace quorvel::headless
