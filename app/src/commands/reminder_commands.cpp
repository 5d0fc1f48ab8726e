/*
 * Holds two reminder commands. reminder_action hands the shell's handler the action built from
 * uid, action word and minutes, then answers null. test_notification posts the sample toast to the
 * main thread and blocks the command's thread on a promise until the main thread reports whether
 * the notifier showed it.
 */
#include "commands/reminder_commands.hpp"

#include <future>
#include <memory>

#include "base/error.hpp"
#include "base/log.hpp"
#include "shell/reminders/reminder_actions.hpp"

namespace quorvel::commands {

namespace {

Toast sample_toast() {
  return Toast{"This is how reminders look", "Snooze or complete tasks right from the notification.", std::string(),
               std::nullopt};
}

// Main thread: shows the sample and tells the waiting command whether it was shown.
void show_test_toast(const ShellApp& shell, const Toast& toast, std::promise<bool>& reply) {
  // A notifier failure is only logged here; the waiting command learns just whether it worked.
  tasks_core::Status shown = shell.shell().notifier->show_toast(toast);
  if (!shown.ok()) {
    tasks_core::log_info(tasks_core::log_target::app, "notification not shown: {}",
                         tasks_core::core_error_message(shown.error()));
  }
  reply.set_value(shown.ok());
}

}  // namespace

Answer<NoAnswer> reminder_action(const CommandContext& context, const std::string& uid, const std::string& action,
                                 const std::optional<std::uint32_t>& minutes) {
  handle_reminder_action(context.shell, reminder_action_of(uid, action, minutes));
  return NoAnswer{};
}

Answer<NoAnswer> test_notification(const CommandContext& context) {
  // The promise is shared, so the posted closure can own it after this frame lets go.
  auto reply = std::make_shared<std::promise<bool>>();
  std::future<bool> answer = reply->get_future();
  const ShellApp& shell = context.shell;
  // The posted closure owns the sending end: dropping it unrun closes the channel.
  auto posted = shell.shell().main_thread->post(
      [shell, toast = sample_toast(), reply]() mutable { show_test_toast(shell, toast, *reply); });
  if (!posted.ok()) {
    tasks_core::log_warn(tasks_core::log_target::app, "showing notifications failed: {}",
                         tasks_core::core_error_message(posted.error()));
  }
  // Dropping this reference leaves the closure as the only owner. If it is destroyed unrun, the
  // promise dies without a value, get() throws broken_promise, and the catch below treats that as
  // not shown.
  reply.reset();
  bool shown = false;
  try {
    shown = answer.get();
  } catch (const std::future_error&) {
    shown = false;
  }
  // A failed post and a failed show both answer kNoNotificationService.
  if (!shown) return tasks_core::CoreError::internal(std::string(kNoNotificationService));
  return NoAnswer{};
}

}  // namespace quorvel::commands
