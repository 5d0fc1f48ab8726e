// The notifier over libnotify: freedesktop notifications on the session bus, with their actions turned into activation texts.
//
// Needs no display, only a GLib main context: the notifier's bus calls are made on the main thread,
// and the server's ActionInvoked and NotificationClosed signals arrive there, in the context that
// was the thread's default when the notifier first reached the bus.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "shell/reminders/kept_toasts.hpp"
#include "shell/shell_app.hpp"

namespace quorvel {

// The desktop entry the notifications name as their sender.
inline constexpr std::string_view kDesktopEntry = "app.quorvel.desktop";

class LibnotifyNotifier final : public Notifier {
 public:
  // Receives the activation text of an action ("snooze|{uid}", "done|{uid}", "open|{uid}") on the
  // main thread.
  using ActivationHandler = std::function<void(const std::string& activation)>;

  LibnotifyNotifier();
  ~LibnotifyNotifier() override;
  LibnotifyNotifier(const LibnotifyNotifier&) = delete;
  LibnotifyNotifier& operator=(const LibnotifyNotifier&) = delete;

  // notify_init with the name; the icon file goes with every notification.
  tasks_core::Status register_identity(std::string_view app_name, const std::filesystem::path& icon) override;
  // Main thread: one blocking bus call for the server's capabilities, one for the notification.
  tasks_core::Status show_toast(const Toast& toast) override;

  void set_activation_handler(ActivationHandler handler);
  // Drops the handler and every kept notification; later activations do nothing. Main thread, once
  // the event loop has ended.
  void close();

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

// What the desktop program calls once the ShellApp exists and before the setup step: the
// notifier's activations become reminder actions (parse_activation with the default snooze, then
// handle_reminder_action), each letting its notification go once handled.
void route_notifier_activations(const ShellApp& app, LibnotifyNotifier& notifier);

}  // namespace quorvel
