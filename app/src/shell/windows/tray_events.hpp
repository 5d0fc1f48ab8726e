// What the tray icon and its menu do: open the main window or the quick-add box, synchronise, quit.
#pragma once

#include <string_view>

#include "shell/shell_app.hpp"

namespace quorvel {

// One event of the tray icon.
struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  enum class Button { Left, Right, Middle };
  enum class State { Pressed, Released };
  Kind kind = Kind::Click;
  Button button = Button::Left;
  State state = State::Released;
};

// A released left click shows the main window; every other icon event does nothing (the right
// button's menu is the shell's). Main thread.
void on_tray_icon_event(const ShellApp& app, const TrayIconEvent& event);

// A menu item by id: "open" shows the main window, "quick-add" opens the box, "sync" starts
// tray_sync on the runtime without waiting, "quit" ends the program with 0; any other does nothing.
// Main thread.
void on_tray_menu_event(const ShellApp& app, std::string_view id);

// One synchronisation run on the registered state, its result dropped (the status, the snapshot
// and the notices carry it to the pages). Blocking: a worker.
void tray_sync(const ShellApp& app);

// The tray service's report, main thread: a desktop now shows the icon (a StatusNotifier host came)
// or no longer does. Sets AppState.tray_available and logs the change (Info); nothing before the
// state exists (the setup step reads the tray's state itself).
void on_tray_shown_changed(const ShellApp& app, bool shown);

}  // namespace quorvel
