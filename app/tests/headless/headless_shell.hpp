// A shell without a display: windows are records, every action and event is printed as a JSON line, and chosen services can be made to fail.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "line_printer.hpp"
#include "shell/shell_port.hpp"

typedef struct _GMainLoop GMainLoop;

namespace quorvel::headless {

// The services that a switch can make fail: "tray", "shortcut", "notifier", "quick-add-window",
// "link", "launch-at-login".
bool is_failable_service(const std::string& name);

// Every service but the main-thread dispatch and the environment, which the program's own serve.
class HeadlessShell final : public WindowService,
                            public PointerService,
                            public EventSink,
                            public ExitService,
                            public ShortcutService,
                            public Notifier,
                            public TrayService,
                            public LaunchAtLogin,
                            public LinkOpener,
                            public WindowStateMemory {
 public:
  // `loop` is quit when the program asks to exit. The main window exists, hidden.
  HeadlessShell(std::shared_ptr<LinePrinter> printer, GMainLoop* loop, std::set<std::string> failing);
  ~HeadlessShell() override;
  HeadlessShell(const HeadlessShell&) = delete;
  HeadlessShell& operator=(const HeadlessShell&) = delete;

  // The launch-at-login entry that exists, add and remove act on (besides printing their lines).
  // Set before the shell is in use; without it the entry never exists.
  void set_autostart(std::shared_ptr<LaunchAtLogin> autostart) { autostart_ = std::move(autostart); }

  // The notifier that really shows notifications (its outcome then decides); without one a toast
  // is only printed. Set before the shell is in use.
  void set_notifier(std::shared_ptr<Notifier> notifier) { notifier_ = std::move(notifier); }

  // The code of the first exit request; 0 when none came.
  int exit_code() const { return exit_code_; }

  bool exists(std::string_view label) override;
  tasks_core::Status show(std::string_view label) override;
  tasks_core::Status hide(std::string_view label) override;
  tasks_core::Status unminimize(std::string_view label) override;
  tasks_core::Status set_focus(std::string_view label) override;
  tasks_core::Result<bool> is_visible(std::string_view label) override;
  tasks_core::Result<bool> is_focused(std::string_view label) override;
  tasks_core::Status set_position(std::string_view label, ScreenPoint point) override;
  tasks_core::Status center(std::string_view label) override;
  tasks_core::Status create_quick_add_window() override;

  // No pointer; one primary monitor of 1920 × 1080 at (0, 0), scale 1.
  std::optional<ScreenPoint> pointer_position() override;
  std::optional<Monitor> monitor_at(ScreenPoint point) override;
  std::optional<Monitor> primary_monitor() override;

  tasks_core::Status emit_to(EventTarget target, const std::string& name,
                             const nlohmann::ordered_json& payload) override;

  void request_exit(int code) override;

  tasks_core::Status register_shortcut(const Accelerator& accelerator) override;
  tasks_core::Status unregister_all() override;

  tasks_core::Status register_identity(std::string_view app_name, const std::filesystem::path& icon) override;
  tasks_core::Status show_toast(const Toast& toast) override;

  tasks_core::Status build(const TrayModel& model) override;

  tasks_core::Result<bool> exists() override;
  tasks_core::Status add() override;
  tasks_core::Status remove() override;

  tasks_core::Status open(std::string_view uri) override;

  tasks_core::Status restore(std::string_view label) override;
  tasks_core::Status save(std::string_view label) override;

 private:
  struct Window {
    bool visible = false;
    bool focused = false;
    bool minimized = false;
  };

  // Prints the action (with "error" when it failed) and answers its outcome.
  tasks_core::Status act(nlohmann::ordered_json line, const std::string& service);
  // Prints the line of a delegated call, with "error" when it failed, and answers its outcome.
  tasks_core::Status delegate(nlohmann::ordered_json line, tasks_core::Status outcome);
  // Prints the launch-at-login line after running the change on the entry (its error on failure).
  tasks_core::Status autostart_action(const char* action, tasks_core::Status (LaunchAtLogin::*change)());
  tasks_core::Status window_action(const char* action, std::string_view label, nlohmann::ordered_json extra = {});

  // Shared with the driver: a thread still sending an event as the process ends keeps it alive.
  std::shared_ptr<LinePrinter> printer_;
  GMainLoop* loop_;  // a reference of its own
  std::shared_ptr<LaunchAtLogin> autostart_;
  std::shared_ptr<Notifier> notifier_;
  const std::set<std::string> failing_;
  std::mutex mutex_;
  std::map<std::string, Window, std::less<>> windows_;
  std::atomic<bool> exit_requested_{false};
  std::atomic<int> exit_code_{0};
};

}  // namespace quorvel::headless
