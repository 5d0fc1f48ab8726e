/*
 * Registers the quick-add global shortcut from the settings text and turns its key presses into a
 * toggle of the quick-add box. The text is trimmed and parsed on the calling thread. One
 * query_on_main visit then releases every held shortcut and registers the parsed one, so a parse
 * failure still clears the old shortcut.
 */
#include "shell/shortcut.hpp"

#include "base/error.hpp"
#include "base/log.hpp"
#include "shell/accelerator.hpp"
#include "shell/main_thread.hpp"
#include "shell/quick_add.hpp"
#include "text/text.hpp"

namespace quorvel {

std::string shortcut_taken_message(std::string_view shortcut) {
  return std::string(shortcut) + " is already used by the desktop or another app. Pick a different shortcut.";
}

std::optional<std::string> register_quick_add_shortcut(const ShellApp& app, const std::optional<std::string>& shortcut) {
  // A missing or blank shortcut trims to an empty string and counts as none.
  const std::string trimmed(shortcut ? tasks_core::trim(*shortcut) : std::string_view());
  const bool none = trimmed.empty();
  // With none the parse is skipped; the empty Accelerator is never registered because the lambda
  // returns before it.
  tasks_core::Result<Accelerator> accelerator = none ? tasks_core::Result<Accelerator>(Accelerator{})
                                                     : parse_accelerator(trimmed);

  ShortcutService& service = *app.shell().shortcut;
  // One visit to the main thread releases every shortcut (a failure there does not matter) and
  // registers the new one.
  tasks_core::Result<tasks_core::Status> outcome =
      query_on_main(*app.shell().main_thread, [&service, &accelerator, none]() -> tasks_core::Status {
        (void)service.unregister_all();
        if (none) return {};
        if (!accelerator.ok()) return accelerator.error();
        return service.register_shortcut(*accelerator);
      });
  // With none, a failed visit or a failed release is ignored and no message is answered.
  if (none) return std::nullopt;

  std::optional<tasks_core::CoreError> failure;
  // A failure to reach the main thread and a refusal by the service both end in the same taken
  // message.
  if (!outcome.ok()) failure = outcome.error();
  else if (!outcome->ok()) failure = outcome->error();
  if (!failure) return std::nullopt;
  tasks_core::log_warn(tasks_core::log_target::app, "registering {} failed: {}", trimmed,
                       tasks_core::core_error_message(*failure));
  return shortcut_taken_message(trimmed);
}

void on_quick_add_shortcut(const ShellApp& app, bool pressed) {
  // The toggle itself runs on the main thread; a failed post is dropped.
  if (!pressed) return;
  (void)app.shell().main_thread->post([app] { toggle_quick_add(app); });
}

}  // namespace quorvel
