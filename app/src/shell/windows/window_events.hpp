// What the program does with its windows' events: the quick-add box hides, the main window goes to the tray (with a one-time hint) or ends the program.
#pragma once

#include <string_view>
#include <vector>

#include "shell/shell_app.hpp"

namespace quorvel {

// The hint shown the first time the main window is closed to the tray: where the tray icon is, or,
// while no desktop shows one, how to bring the window back and quit without it.
Toast tray_hint_toast(bool tray_shown);

// One event of a window, as the shell reports it.
struct WindowEvent {
  enum class Kind { FocusLost, CloseRequested, Other };
  Kind kind = Kind::Other;
  // Set by the handler when a close request must not go through (the window stays).
  bool close_cancelled = false;

  void cancel_close() { close_cancelled = true; }
};

// The window-event hook, main thread. "quick-add": focus lost or a close request hides the box (the
// close is cancelled; the window is reused). "main", close requested: with close-to-tray off the
// program ends with 0 and the close goes through; with it on the close is cancelled and the window
// hidden, and the first time (`trayHintShown` false in the copy taken before) `trayHintShown` is
// set, settings.json written (save_settings_file) and the hint handed to show_tray_hint. Every
// other event does nothing.
void on_window_event(const ShellApp& app, std::string_view label, WindowEvent& event);

// Has the main thread show the toasts later (posted, never at once). A toast that fails is logged
// (Info "notification not shown: …") and dropped; when nothing can be posted, Warn "showing
// notifications failed: …".
void show_tray_hint(const ShellApp& app, std::vector<Toast> toasts);

}  // namespace quorvel
