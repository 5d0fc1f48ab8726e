#include "shell/windows/window_events.hpp"

#include <utility>

#include "base/error.hpp"
#include "base/log.hpp"
#include "settings_file.hpp"
#include "shell/quick_add/quick_add.hpp"

namespace quorvel {

namespace {

void on_main_close(const ShellApp& app, WindowEvent& event) {
  std::optional<App> handle = app.app();
  // Before the state exists the defaults hold: close to the tray, no hint.
  const tasks_core::Settings copy = handle ? current_settings(handle->state()) : tasks_core::Settings{};
  if (!copy.close_to_tray) {
    // The program ends; the exit hook saves the cache. Nothing is shown or written on the way out.
    app.shell().exit->request_exit(0);
    return;
  }
  event.cancel_close();
  (void)app.shell().windows->hide(kMainWindow);
  if (!handle || copy.tray_hint_shown) return;
  AppState& state = handle->state();
  state.settings.lock()->tray_hint_shown = true;
  // A failed write is logged there; the hint is shown anyway and, the record saying it was, not
  // again before the next start.
  save_settings_file(state);
  show_tray_hint(app, {tray_hint_toast(state.tray_available.load())});
}

}  // namespace

Toast tray_hint_toast(bool tray_shown) {
  if (tray_shown) {
    return Toast{"Quorvel is still running",
                 "It stays in the notification area so reminders can appear. Right-click its icon to quit, or change "
                 "this in Settings.",
                 std::nullopt, std::nullopt};
  }
  return Toast{"Quorvel is still running",
               "It keeps running in the background so reminders can appear. Start Quorvel again to bring its window "
               "back, press Ctrl+Q there to quit, or change this in Settings.",
               std::nullopt, std::nullopt};
}

void on_window_event(const ShellApp& app, std::string_view label, WindowEvent& event) {
  if (label == kQuickAddWindow) {
    if (event.kind == WindowEvent::Kind::CloseRequested) event.cancel_close();
    if (event.kind != WindowEvent::Kind::Other) hide_quick_add(app);
    return;
  }
  if (label == kMainWindow && event.kind == WindowEvent::Kind::CloseRequested) on_main_close(app, event);
}

void show_tray_hint(const ShellApp& app, std::vector<Toast> toasts) {
  auto posted = app.shell().main_thread->post([app, toasts = std::move(toasts)] {
    for (const Toast& toast : toasts) {
      if (auto shown = app.shell().notifier->show_toast(toast); !shown.ok()) {
        tasks_core::log_info(tasks_core::log_target::app, "notification not shown: {}",
                             tasks_core::core_error_message(shown.error()));
      }
    }
  });
  if (!posted.ok()) {
    tasks_core::log_warn(tasks_core::log_target::app, "showing notifications failed: {}",
                         tasks_core::core_error_message(posted.error()));
  }
}

}  // namespace quorvel
