/*
 * Turns the quick-add shortcut setting into a registration with the shell's shortcut service, and
 * builds the sentences shown for its failures. register_quick_add_shortcut trims and parses the
 * setting on the caller's thread. It then releases all shortcuts and registers the new one in a
 * single main-thread visit, and maps the outcome to a message. The two callbacks handle the
 * service's key events and a later refusal; the refusal callback stores its sentence in the
 * state's shortcut error.
 */
#include "shell/quick_add/shortcut.hpp"

#include "base/error.hpp"
#include "base/log.hpp"
#include "shell/main_thread.hpp"
#include "shell/quick_add/accelerator.hpp"
#include "shell/quick_add/quick_add.hpp"
#include "text/text.hpp"

namespace quorvel {

std::string shortcut_taken_message(std::string_view shortcut) {
  return std::string(shortcut) + " is already used by the desktop or another app. Pick a different shortcut.";
}

std::string no_global_shortcuts_message() {
  return "This desktop session offers no global shortcuts. To open quick add with a key, bind the command "
         "\"quorvel --quick-add\" to one in your desktop's keyboard settings.";
}

std::string shortcut_not_granted_message(std::string_view shortcut) {
  return "The desktop did not grant " + std::string(shortcut) +
         " as a global shortcut. Bind the command \"quorvel --quick-add\" to a key in your desktop's keyboard "
         "settings instead.";
}

namespace {

// What the main thread's visit found.
struct Registration {
  // This starts true, so the empty Registration returned for "no shortcut" reads as offered with
  // an ok status; only the no-service branch sets it false.
  bool offered = true;
  tasks_core::Status status;
};

// An absent setting and one made only of blanks both give an empty text, which the callers treat
// as "no shortcut set".
std::string trimmed_setting(const std::optional<std::string>& shortcut) {
  return std::string(shortcut ? tasks_core::trim(*shortcut) : std::string_view());
}

}  // namespace

std::optional<std::string> register_quick_add_shortcut(const ShellApp& app,
                                                       const std::optional<std::string>& shortcut) {
  const std::string trimmed = trimmed_setting(shortcut);
  const bool none = trimmed.empty();
  // With no shortcut the parse is skipped; the empty Accelerator is never registered, because the
  // visit returns before using it.
  tasks_core::Result<Accelerator> accelerator =
      none ? tasks_core::Result<Accelerator>(Accelerator{}) : parse_accelerator(trimmed);

  ShortcutService& service = *app.shell().shortcut;
  // One visit to the main thread releases every shortcut (a failure there does not matter) and
  // registers the new one.
  tasks_core::Result<Registration> outcome =
      query_on_main(*app.shell().main_thread, [&service, &accelerator, none]() -> Registration {
        (void)service.unregister_all();
        // This return comes after unregister_all, so clearing the setting still releases the old
        // shortcut.
        if (none) return {};
        if (!service.offered()) {
          return {false, tasks_core::CoreError::internal("this desktop session offers no global shortcuts")};
        }
        // A text that did not parse fails only here, inside the visit, so the old shortcut has
        // already been released in that case too.
        if (!accelerator.ok()) return {true, accelerator.error()};
        return {true, service.register_shortcut(*accelerator)};
      });
  // For no shortcut, even a failed visit answers none, since nothing was asked to register.
  if (none) return std::nullopt;

  std::optional<tasks_core::CoreError> failure;
  // Two failures count: the visit to the main thread itself, and the registration status it
  // brought back.
  if (!outcome.ok())
    failure = outcome.error();
  else if (!outcome->status.ok())
    failure = outcome->status.error();
  if (!failure) {
    // Tests wait for this line before pressing the keys: a press before the grab is never seen.
    tasks_core::log_info(tasks_core::log_target::app, "the quick add shortcut {} is registered", trimmed);
    return std::nullopt;
  }
  tasks_core::log_warn(tasks_core::log_target::app, "registering {} failed: {}", trimmed,
                       tasks_core::core_error_message(*failure));
  // Only a completed visit that found no service gives the no-global-shortcuts sentence; a failed
  // visit, a parse error or a refused grab all give the taken sentence.
  if (outcome.ok() && !outcome->offered) return no_global_shortcuts_message();
  return shortcut_taken_message(trimmed);
}

void on_quick_add_shortcut(const ShellApp& app, bool pressed) {
  // Only a press toggles, so one press-and-release of the keys toggles the box once; the toggle is
  // posted because it needs the main thread, and a failed post is dropped.
  if (!pressed) return;
  (void)app.shell().main_thread->post([app] { toggle_quick_add(app); });
}

void on_quick_add_shortcut_refused(const ShellApp& app, std::string_view reason) {
  std::optional<App> handle = app.app();
  // Without an app handle there is no state to store the error in.
  if (!handle) return;
  AppState& state = handle->state();
  const std::string trimmed = trimmed_setting(current_settings(state).quick_add_shortcut);
  // A refusal that arrives after the setting was cleared is not reported.
  if (trimmed.empty()) return;
  tasks_core::log_warn(tasks_core::log_target::app, "registering {} failed: {}", trimmed, reason);
  *state.shortcut_error.lock() = shortcut_not_granted_message(trimmed);
}

}  // namespace quorvel
