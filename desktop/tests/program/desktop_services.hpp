// Desktop services on the test's private session bus and display, as the program's tests need them: mocked D-Bus services (a notification daemon, a StatusNotifier watcher), D-Bus calls, the program's log, X properties and a key grab held by another client.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::test {

// A mocked service on the session bus (python-dbusmock, or a script of the tests' own that logs
// its calls the same way), for the life of the object.
class MockService {
 public:
  // The notification daemon template (org.freedesktop.Notifications).
  static MockService notification_daemon();
  // A StatusNotifier watcher (org.kde.StatusNotifierWatcher) that accepts every item and says
  // whether a host is there.
  static MockService status_notifier_watcher(bool host_registered = true);
  // A desktop portal (org.freedesktop.portal.Desktop) with only global shortcuts
  // (fake_portal.py); with `decline` the user declines every binding.
  static MockService global_shortcuts_portal(bool decline = false);

  MockService(MockService&& other) noexcept;
  ~MockService();

  // The calls of `method` received so far, each as GLib prints its arguments.
  std::vector<std::string> calls(const std::string& method) const;

  // The watcher's host comes or goes (its property changes, with the signal of that change).
  void set_status_notifier_host(bool registered) const;
  // The portal's user presses the bound shortcut `id`; false when none is bound.
  bool press_shortcut(const std::string& id) const;

 private:
  // Runs /usr/bin/python3 with the arguments.
  MockService(std::string name, std::string path, std::vector<std::string> arguments);

  std::string name_;
  std::string path_;
  pid_t pid_ = -1;
};

// An unlocked gnome-keyring serving the Secret Service on the session bus, for the life of the
// object.
class KeyringDaemon {
 public:
  KeyringDaemon();
  ~KeyringDaemon();
  KeyringDaemon(const KeyringDaemon&) = delete;
  KeyringDaemon& operator=(const KeyringDaemon&) = delete;

 private:
  pid_t pid_ = -1;
};

// Runs `gdbus call` on the session bus; answers what it prints, none when it fails.
std::optional<std::string> gdbus_call(const std::string& destination, const std::string& path,
                                      const std::string& method, const std::vector<std::string>& arguments = {});

// One entry of an exported menu (com.canonical.dbusmenu): its id, and its label or, for a
// separator, "-".
struct MenuEntry {
  int id = 0;
  std::string label;
};
// The top-level entries of the menu at `path` of `destination`, in order.
std::vector<MenuEntry> menu_layout(const std::string& destination, const std::string& path);

// All the program's log files in `folder`, read together.
std::string log_text(const std::filesystem::path& folder);

// Runs a shell command; answers its output, none when it fails.
std::optional<std::string> command_output(const std::string& command);

// The window's property as xprop prints it ("" when it has none).
std::string window_property(const std::string& window, const std::string& property);

// Whether some window in the display's tree (mapped or not) has a title that begins with `start`
// (xwininfo prints titles in their X encoding, which may not be UTF-8).
bool window_titled_exists(const std::string& start);

// Turns the display's key repeat off: a press held long on a busy machine stays one press.
void turn_key_repeat_off();

// A key combination grabbed on the root window by a client of the test's own, for the life of the
// object (keysym name and X modifier mask).
class ForeignKeyGrab {
 public:
  ForeignKeyGrab(const std::string& keysym, unsigned int modifiers);
  ~ForeignKeyGrab();
  bool held() const { return held_; }

 private:
  void* display_ = nullptr;
  bool held_ = false;
};

}  // namespace quorvel::test
