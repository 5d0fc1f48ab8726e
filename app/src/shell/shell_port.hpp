// The seam between the program's logic and the desktop: one small interface per shell service, gathered in ShellPort.
//
// The desktop front end implements it over GTK and the desktop's services; tests use a fake that
// records every call. Failures are error values whose text is what the logic logs or shows.
// Unless a method says otherwise it is called on the main thread only (see MainThread).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "event_sink.hpp"
#include "shell/quick_add/accelerator.hpp"

namespace quorvel {

// The labels of the program's two windows.
inline constexpr std::string_view kMainWindow = "main";
inline constexpr std::string_view kQuickAddWindow = "quick-add";

// A point in physical pixels of the desktop.
struct ScreenPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;

  bool operator==(const ScreenPoint&) const = default;
};

// One monitor: its top-left corner and size in physical pixels, and its scale factor.
struct Monitor {
  ScreenPoint position;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double scale = 1.0;
};

// The program's windows, reached by label.
class WindowService {
 public:
  virtual ~WindowService() = default;
  // Whether a window with the label exists. May be called from any thread.
  virtual bool exists(std::string_view label) = 0;
  virtual tasks_core::Status show(std::string_view label) = 0;
  virtual tasks_core::Status hide(std::string_view label) = 0;
  virtual tasks_core::Status unminimize(std::string_view label) = 0;
  virtual tasks_core::Status set_focus(std::string_view label) = 0;
  virtual tasks_core::Result<bool> is_visible(std::string_view label) = 0;
  virtual tasks_core::Result<bool> is_focused(std::string_view label) = 0;
  // Moves the window's top-left corner to the point.
  virtual tasks_core::Status set_position(std::string_view label, ScreenPoint point) = 0;
  // Centres the window on its screen.
  virtual tasks_core::Status center(std::string_view label) = 0;
  // Whether the windows live on a Wayland display (not X11, and not X11 through XWayland). May be
  // called from any thread.
  virtual bool on_wayland_display() { return false; }
  // Builds the quick-add window, hidden, with its page: 640 x 132 logical pixels, no decorations,
  // not resizable, minimizable or maximizable, always on top, not in the taskbar, titled
  // "Quick add · Quorvel".
  virtual tasks_core::Status create_quick_add_window() = 0;
};

// Where the pointer is and which monitors there are. A query that fails answers none.
class PointerService {
 public:
  virtual ~PointerService() = default;
  virtual std::optional<ScreenPoint> pointer_position() = 0;
  // The monitor that contains the point; none when no monitor does.
  virtual std::optional<Monitor> monitor_at(ScreenPoint point) = 0;
  virtual std::optional<Monitor> primary_monitor() = 0;
};

// Ends the program: the event loop stops and the process ends with `code` once the exit hook ran.
// May be called from any thread.
class ExitService {
 public:
  virtual ~ExitService() = default;
  virtual void request_exit(int code) = 0;
};

// The main thread's task queue: the one way for other threads to reach windows, the tray, the
// shortcut service and the notifier. See main_thread.hpp for run_on_main and query_on_main.
// Every method may be called from any thread.
class MainThread {
 public:
  virtual ~MainThread() = default;
  virtual bool is_main_thread() const = 0;
  // False once the event loop has ended (or is ending): nothing can reach the main thread then.
  virtual bool is_open() const = 0;
  // Queues `task` to run on the main thread after the current event, never at once, even when
  // called on the main thread. Fails when the loop has ended; a task still queued when the loop
  // ends is dropped without running (so whoever waits for it is released).
  virtual tasks_core::Status post(std::function<void()> task) = 0;
};

// The global keyboard shortcut: an X11 key grab, or the desktop portal's global shortcuts.
class ShortcutService {
 public:
  virtual ~ShortcutService() = default;
  // Whether this desktop session offers global shortcuts at all; when it does not, no
  // registration can succeed.
  virtual bool offered() { return true; }
  // Grabs the key combination for the whole desktop. A press then reaches
  // on_quick_add_shortcut. Fails when the desktop refuses the combination. Where the desktop
  // answers later (the portal, which may ask the user first), a refusal that comes after this
  // call succeeded reaches on_quick_add_shortcut_refused.
  virtual tasks_core::Status register_shortcut(const Accelerator& accelerator) = 0;
  // Releases every shortcut the program holds.
  virtual tasks_core::Status unregister_all() = 0;
};

// One desktop notification.
struct Toast {
  std::string title;
  std::string body;                       // empty: no second line
  std::optional<std::string> action_uid;  // a reminder: snooze and done buttons for this task UID
  std::optional<std::string> launch_uid;  // a click opens this task

  bool operator==(const Toast&) const = default;
};

// Desktop notifications under the program's own identity.
class Notifier {
 public:
  virtual ~Notifier() = default;
  // Makes the program known to the notification service by name and icon.
  virtual tasks_core::Status register_identity(std::string_view app_name, const std::filesystem::path& icon) = 0;
  virtual tasks_core::Status show_toast(const Toast& toast) = 0;
};

// One entry of the tray menu: an item (id and label) or, with an empty id, a separator.
struct TrayMenuItem {
  std::string id;
  std::string label;

  bool is_separator() const { return id.empty(); }
  bool operator==(const TrayMenuItem&) const = default;
};

// The tray icon: its id, tooltip and menu. The icon's image is the program's window icon; the menu
// opens on a right click; menu clicks reach on_tray_menu_event, icon clicks on_tray_icon_event.
struct TrayModel {
  std::string id;
  std::string tooltip;
  std::vector<TrayMenuItem> menu;

  bool operator==(const TrayModel&) const = default;
};

class TrayService {
 public:
  virtual ~TrayService() = default;
  virtual tasks_core::Status build(const TrayModel& model) = 0;
  // Whether a desktop shows the built icon now: a StatusNotifier host is registered. Changes
  // later reach on_tray_shown_changed.
  virtual bool shown() { return true; }
};

// Starting the program at login (with the argument "--hidden").
class LaunchAtLogin {
 public:
  virtual ~LaunchAtLogin() = default;
  virtual tasks_core::Result<bool> exists() = 0;
  virtual tasks_core::Status add() = 0;
  virtual tasks_core::Status remove() = 0;
};

// Opens a link in the desktop's default handler. May be called from any thread.
class LinkOpener {
 public:
  virtual ~LinkOpener() = default;
  virtual tasks_core::Status open(std::string_view uri) = 0;
};

// Remembers each window's size, position, maximized, decorations and full-screen state (never its
// visibility) in ".window-state.json" of the data folder.
class WindowStateMemory {
 public:
  virtual ~WindowStateMemory() = default;
  // Gives the window its remembered state; restoring never shows it.
  virtual tasks_core::Status restore(std::string_view label) = 0;
  virtual tasks_core::Status save(std::string_view label) = 0;
};

// The process's surroundings. May be called from any thread.
class Environment {
 public:
  virtual ~Environment() = default;
  // The running executable's path; none when it cannot be determined.
  virtual std::optional<std::filesystem::path> executable_path() = 0;
  // The variable's value as raw bytes; none when it is not set.
  virtual std::optional<std::string> variable(std::string_view name) = 0;
};

// Every shell service, each present.
struct ShellPort {
  std::shared_ptr<WindowService> windows;
  std::shared_ptr<PointerService> pointer;
  std::shared_ptr<EventSink> events;
  std::shared_ptr<ExitService> exit;
  std::shared_ptr<MainThread> main_thread;
  std::shared_ptr<ShortcutService> shortcut;
  std::shared_ptr<Notifier> notifier;
  std::shared_ptr<TrayService> tray;
  std::shared_ptr<LaunchAtLogin> launch_at_login;
  std::shared_ptr<LinkOpener> links;
  std::shared_ptr<WindowStateMemory> window_state;
  std::shared_ptr<Environment> environment;
};

}  // namespace quorvel
