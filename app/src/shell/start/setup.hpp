// The setup step: turns the freshly started shell into the running program, in a fixed order.
#pragma once

#include "base/result.hpp"
#include "shell/shell_app.hpp"
#include "shell/start/command_line.hpp"
#include "shell/start/store_preload.hpp"

namespace quorvel {

// The tray icon: id "main", tooltip "Quorvel", and the menu "Open Quorvel" (open), "New task…"
// (quick-add), "Sync now" (sync), a separator, "Quit Quorvel" (quit).
TrayModel tray_model();

// Runs once, on the main thread, when the event loop is ready and the main window exists (hidden):
//  1. the data folder (application_data_dir); when there is none, its error is answered and
//     nothing else happens; the folder is not created;
//  2. the store from tasks-cache.json (open_store, or the one `preload` read ahead);
//  3. the settings from settings.json (defaults, silently, when it cannot be read as settings);
//  4. the first synchronisation status ("signed-out", or "idle" with the store's last
//     synchronisation and pending count), stored, not sent;
//  5. notification-icon.png (ensure_notification_icon) and the notifier's identity; a failure
//     logs "registering for notifications failed: …" (Warn, quorvel_lib::notify);
//  6. the tray; a failure logs "creating the tray icon failed: …" (Error) and "no tray icon:
//     AppIndicator library not found" (Warn), and the tray is unavailable;
//  7. start_hidden = hidden or quick_add;
//  8. the reminder state from reminders.json (the empty state, silently, when unreadable);
//  9. the application state, registered with the shell before anything can look it up;
// 10. with an account stored, the password is loaded on a plain thread of its own (a thread that
//     cannot start answers the error, which stops the program);
// 11. the quick-add shortcut, its answer kept in shortcut_error;
// 12. the launch flags, as a first launch;
// 13. the reminder scheduler, started on the runtime;
// 14. success.
tasks_core::Status setup(const ShellApp& app, LaunchFlags flags, StorePreload* preload = nullptr);

}  // namespace quorvel
