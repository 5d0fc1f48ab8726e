/*
 * Routes tray icon and menu events to the main window, the quick-add box, a background
 * synchronisation or exit. It also mirrors the tray's visibility into AppState.tray_available and
 * logs each real change.
 */
#include "shell/windows/tray_events.hpp"

#include "base/log.hpp"
#include "shell/quick_add/quick_add.hpp"
#include "shell/windows/main_window.hpp"
#include "sync/sync_run.hpp"

namespace quorvel {

void on_tray_icon_event(const ShellApp& app, const TrayIconEvent& event) {
  if (event.kind == TrayIconEvent::Kind::Click && event.button == TrayIconEvent::Button::Left &&
      event.state == TrayIconEvent::State::Released) {
    show_main_window(app);
  }
}

void on_tray_menu_event(const ShellApp& app, std::string_view id) {
  if (id == "open") {
    show_main_window(app);
  } else if (id == "quick-add") {
    open_quick_add(app);
  } else if (id == "sync") {
    // The handle is copied into the task, and the blocking run goes to the runtime's network
    // threads, so the menu handler returns at once.
    app.runtime().spawn_network([app] { tray_sync(app); });
  } else if (id == "quit") {
    app.shell().exit->request_exit(0);
  }
}

void on_tray_shown_changed(const ShellApp& app, bool shown) {
  std::optional<App> handle = app.app();
  if (!handle) return;
  // exchange stores the new value and returns the old one, so a report repeating the current
  // state, such as shown while already true, logs nothing.
  if (handle->state().tray_available.exchange(shown) == shown) return;
  if (shown) {
    tasks_core::log_info(tasks_core::log_target::app, "the tray icon is shown: a StatusNotifier host is there");
  } else {
    tasks_core::log_info(tasks_core::log_target::app, "no StatusNotifier host: the tray icon is not shown");
  }
}

void tray_sync(const ShellApp& app) {
  if (std::optional<App> handle = app.app()) (void)run_sync(*handle);
}

}  // namespace quorvel
