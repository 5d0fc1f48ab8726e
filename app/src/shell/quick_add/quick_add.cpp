#include "shell/quick_add/quick_add.hpp"

#include <memory>
#include <optional>
#include <utility>

#include "base/error.hpp"
#include "base/log.hpp"
#include "shell/quick_add/quick_add_position.hpp"
#include "shell/windows/main_window.hpp"
#include "trace/call_trace.hpp"

namespace quorvel {

namespace {

constexpr std::string_view kLogTarget = kQuickAddLog;

std::shared_ptr<AppState> registered_state(const ShellApp& app) {
  std::optional<App> handle = app.app();
  return handle ? handle->shared_state() : nullptr;
}

// Builds the window on the main thread, places it (it stays hidden) and clears the creating flag,
// whatever happened.
void create_quick_add_window(const ShellApp& app, AppState& state) {
  if (auto built = app.shell().windows->create_quick_add_window(); !built.ok()) {
    tasks_core::log_error(kLogTarget, "creating the quick add window failed: {}",
                          tasks_core::core_error_message(built.error()));
  } else {
    place_quick_add(app);
  }
  state.quick_add_creating = false;
  trace_hop("start quick-add window");
}

bool shown(const ShellApp& app, std::string_view label) {
  const tasks_core::Result<bool> visible = app.shell().windows->is_visible(label);
  return visible.ok() && *visible;
}

}  // namespace

bool should_precreate_quick_add(AppState& state) {
  if (!current_settings(state).quick_add_shortcut) return false;
  return !state.shortcut_error.lock()->has_value();
}

void precreate_quick_add_window(const ShellApp& app) {
  std::shared_ptr<AppState> state = registered_state(app);
  if (!state) return;
  if (app.shell().windows->exists(kQuickAddWindow)) return;
  if (state->quick_add_creating.exchange(true)) return;
  // No window may be built off the main thread: the creation is a posted task.
  auto posted = app.shell().main_thread->post([app, state] { create_quick_add_window(app, *state); });
  if (!posted.ok()) {
    tasks_core::log_error(kLogTarget, "creating the quick add window failed: {}",
                          tasks_core::core_error_message(posted.error()));
    state->quick_add_creating = false;
  }
}

void place_quick_add(const ShellApp& app) {
  PointerService& pointer = *app.shell().pointer;
  WindowService& windows = *app.shell().windows;
  std::optional<Monitor> monitor;
  if (std::optional<ScreenPoint> at = pointer.pointer_position()) monitor = pointer.monitor_at(*at);
  if (!monitor) monitor = pointer.primary_monitor();
  if (!monitor) {
    (void)windows.center(kQuickAddWindow);
    return;
  }
  (void)windows.set_position(kQuickAddWindow, quick_add_position(*monitor));
}

void open_quick_add(const ShellApp& app) {
  tasks_core::log_info(kLogTarget, "opening quick add");
  trace_hop("quick-add open");
  std::shared_ptr<AppState> state = registered_state(app);
  if (!state) return;
  if (app.shell().windows->exists(kQuickAddWindow)) {
    place_quick_add(app);
    if (state->quick_add_ready) {
      present_quick_add(app);
    } else {
      state->quick_add_pending = true;
    }
    return;
  }
  state->quick_add_pending = true;
  precreate_quick_add_window(app);
}

void present_quick_add(const ShellApp& app) {
  const ShellPort& shell = app.shell();
  trace_hop("quick-add shown");
  (void)shell.events->emit_to(EventTarget::QuickAdd, std::string(kQuickAddOpenEvent), nullptr);
  (void)shell.windows->show(kQuickAddWindow);
  (void)shell.windows->set_focus(kQuickAddWindow);
}

void toggle_quick_add(const ShellApp& app) {
  WindowService& windows = *app.shell().windows;
  if (!windows.exists(kQuickAddWindow)) {
    open_quick_add(app);
    return;
  }
  // A query that fails counts as "no": the box then opens.
  const tasks_core::Result<bool> visible = windows.is_visible(kQuickAddWindow);
  if (visible.ok() && *visible) {
    const tasks_core::Result<bool> focused = windows.is_focused(kQuickAddWindow);
    if (focused.ok() && *focused) {
      hide_quick_add(app);
      return;
    }
  }
  open_quick_add(app);
}

void hide_quick_add(const ShellApp& app) {
  WindowService& windows = *app.shell().windows;
  if (windows.exists(kQuickAddWindow)) (void)windows.hide(kQuickAddWindow);
}

void window_ready(const ShellApp& app, std::string_view label) {
  std::shared_ptr<AppState> state = registered_state(app);
  if (!state) return;
  trace_hop("page ready", label);
  if (label == kQuickAddWindow || label == kMainWindow)
    tasks_core::log_info(kLogTarget, "the page of the {} window is ready", label);
  if (label == kQuickAddWindow) {
    state->quick_add_ready = true;
    if (state->quick_add_pending.exchange(false)) {
      place_quick_add(app);
      present_quick_add(app);
    }
  } else if (label == kMainWindow) {
    // The start's fallback may have shown the window while its page was loading: it is up, and
    // bringing it forward now would take the focus from whatever the user turned to meanwhile
    // (the quick-add box among them, which hides when it loses the focus).
    if (!state->main_ready.exchange(true) && !state->start_hidden && !shown(app, kMainWindow)) show_main_window(app);
    // The page follows its events by now: the notice reaches it once, and stays there.
    if (std::optional<std::string> notice = std::exchange(*state->data_notice.lock(), std::nullopt)) {
      (void)app.shell().events->emit_to(EventTarget::Main, std::string(kDataNoticeEvent),
                                        nlohmann::ordered_json(*notice));
    }
  }
}

void window_page_lost(const ShellApp& app, std::string_view label) {
  if (label != kQuickAddWindow) return;
  if (std::shared_ptr<AppState> state = registered_state(app)) state->quick_add_ready = false;
}

}  // namespace quorvel
