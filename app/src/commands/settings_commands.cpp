/*
 * Reads and changes the app settings. update_settings checks a SettingsPatch, applies it under the
 * settings lock while noting the old shortcut and reminders flag, and saves the settings file.
 * Only then does it act on what changed: re-registering the quick-add shortcut, resetting the
 * reminder start time, and adding or removing launch at login. It answers with a fresh settings
 * view. prepare_for_update writes the store cache while holding the save lock.
 */
#include "commands/settings_commands.hpp"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "base/log.hpp"
#include "dates/dates.hpp"
#include "reminders/due_reminders.hpp"
#include "settings_file.hpp"
#include "shell/quick_add/quick_add.hpp"
#include "shell/quick_add/shortcut.hpp"
#include "shell/start/startup_environment.hpp"
#include "store/cache_file.hpp"
#include "text/text.hpp"

namespace quorvel::commands {

namespace {

// A shortcut text that is empty or only whitespace means no shortcut.
bool is_blank(const std::string& text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

// A failed exists() query counts as not installed.
bool launch_at_login_exists(const ShellPort& port) {
  auto answer = port.launch_at_login->exists();
  return answer.ok() && *answer;
}

void apply(const SettingsPatch& patch, tasks_core::Settings& settings) {
  if (patch.close_to_tray) settings.close_to_tray = *patch.close_to_tray;
  if (patch.reminders) settings.reminders = *patch.reminders;
  // Three states: clear removes the default reminder, set replaces it, and an absent field leaves
  // it as it was.
  if (patch.default_reminder.is_clear())
    settings.default_reminder = std::nullopt;
  else if (patch.default_reminder.is_set())
    settings.default_reminder = patch.default_reminder.value();
  if (patch.quick_add_shortcut.is_clear()) {
    settings.quick_add_shortcut = std::nullopt;
  } else if (patch.quick_add_shortcut.is_set()) {
    const std::string& text = patch.quick_add_shortcut.value();
    // A whitespace-only shortcut is stored as none, so "  " has the same effect as clearing.
    settings.quick_add_shortcut = is_blank(text) ? std::nullopt : std::optional<std::string>(text);
  }
}

tasks_core::Status check_patch(const SettingsPatch& patch) {
  if (patch.quick_add_shortcut.is_set()) {
    const std::string& text = patch.quick_add_shortcut.value();
    // A text of at most 256 bytes cannot hold more than 256 characters, so the UTF-8 count runs
    // only for longer texts; 300 bytes of two-byte characters (150 characters) passes.
    if (text.size() > kMaxShortcutCharacters && tasks_core::utf8_length(text) > kMaxShortcutCharacters) {
      return tasks_core::CoreError::invalid(std::string(kLongShortcutMessage));
    }
    // A whitespace-only text such as "\t" is let through despite its control character, because it
    // is stored as no shortcut.
    if (tasks_core::has_control_chars(text) && !is_blank(text)) {
      return tasks_core::CoreError::invalid(std::string(kShortcutControlMessage));
    }
  }
  if (patch.default_reminder.is_set()) {
    const std::int64_t seconds = patch.default_reminder.value();
    // The bound applies in both directions, before or after the due time.
    if (seconds < -kMaxDefaultReminderSeconds || seconds > kMaxDefaultReminderSeconds) {
      return tasks_core::CoreError::invalid(std::string(kDefaultReminderRangeMessage));
    }
  }
  return {};
}

// Reminders were switched on: only what falls due from now on is shown.
void start_reminders_now(const App& app) {
  AppState& state = app.state();
  auto reminder_state = state.reminder_state.lock();
  // Moving `since` to now keeps reminders that fell due while reminders were off from being shown;
  // the state is written while its lock is still held.
  reminder_state->since = tasks_core::Instant::from_time_point(std::chrono::system_clock::now());
  const std::string text = tasks_core::alarm_state_to_json(*reminder_state);
  // A failed write is only logged; reminders stay on for this run.
  if (auto written = app.write_file(state.reminder_state_path, text); !written.ok()) {
    tasks_core::log_warn(tasks_core::log_target::alarms, "saving reminder state failed: {}",
                         tasks_core::core_error_message(written.error()));
  }
}

}  // namespace

SettingsView settings_view(const ShellApp& shell, AppState& state) {
  tasks_core::Settings settings = current_settings(state);
  const ShellPort& port = shell.shell();
  SettingsView view;
  view.close_to_tray = settings.close_to_tray;
  view.reminders = settings.reminders;
  view.default_reminder = settings.default_reminder;
  view.quick_add_shortcut = std::move(settings.quick_add_shortcut);
  view.tray_hint_shown = settings.tray_hint_shown;
  // Launch at login is read live from the port, not from the stored settings.
  view.launch_at_login = launch_at_login_exists(port);
  view.shortcut_error = state.shortcut_error.copy();
  view.native_notifications = true;
  view.platform = {
      "linux", install_kind(*port.environment), wayland_session(port), state.tray_available.load(), true, std::nullopt};
  return view;
}

Answer<SettingsView> get_settings(const CommandContext& context) {
  return settings_view(context.shell, context.app.state());
}

Answer<SettingsView> update_settings(const CommandContext& context, const SettingsPatch& patch) {
  if (auto checked = check_patch(patch); !checked.ok()) return std::move(checked).error();
  const App& app = context.app;
  AppState& state = app.state();

  std::optional<std::string> old_shortcut;
  std::optional<std::string> new_shortcut;
  bool reminders_were_on = false;
  bool reminders_are_on = false;
  {
    // The old and new values are captured under the lock so the side effects below run after it is
    // released.
    auto settings = state.settings.lock();
    old_shortcut = settings->quick_add_shortcut;
    reminders_were_on = settings->reminders;
    apply(patch, *settings);
    new_shortcut = settings->quick_add_shortcut;
    reminders_are_on = settings->reminders;
  }

  // Saved before any side effect, so a launch-at-login failure below still leaves the new settings
  // stored.
  save_settings_file(state);

  if (new_shortcut != old_shortcut) {
    // The registration error, or none on success, replaces the shown shortcut_error.
    std::optional<std::string> error = register_quick_add_shortcut(context.shell, new_shortcut);
    *state.shortcut_error.lock() = std::move(error);
    if (should_precreate_quick_add(state)) precreate_quick_add_window(context.shell);
  }

  // Only an off-to-on switch resets the start time; leaving reminders on keeps it.
  if (!reminders_were_on && reminders_are_on) start_reminders_now(app);

  if (patch.launch_at_login) {
    const ShellPort& port = context.shell.shell();
    const bool wanted = *patch.launch_at_login;
    // add or remove is called only when the current state differs from the wanted one.
    if (launch_at_login_exists(port) != wanted) {
      tasks_core::Status changed = wanted ? port.launch_at_login->add() : port.launch_at_login->remove();
      if (!changed.ok()) {
        // This error is answered after the other settings have already been applied and saved.
        return tasks_core::CoreError::internal(std::string(kStartupChangeFailed) +
                                               tasks_core::core_error_message(changed.error()));
      }
    }
  }

  // The view is rebuilt so it shows the new shortcut error and launch-at-login state.
  return settings_view(context.shell, state);
}

Answer<NoAnswer> prepare_for_update(const CommandContext& context) {
  AppState& state = context.app.state();
  // The save lock is taken before the store lock, and the store stays locked for the whole save.
  std::lock_guard saving(state.save_lock);
  auto store = state.store.lock();
  if (auto saved = tasks_core::save_cache(*store); !saved.ok()) return std::move(saved).error();
  return NoAnswer{};
}

}  // namespace quorvel::commands
