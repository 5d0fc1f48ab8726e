/*
 * Builds the application state at start-up and wires the desktop around it. setup finds the data
 * folder, opens the store (from the preload when one is given), reads the settings and the
 * reminder state, and registers the notification identity and the tray. It then registers the
 * state once with the ShellApp. Only after that does it restore a session for a stored account,
 * register the shortcut, apply the launch flags as a first launch and spawn the reminder
 * scheduler, each of which reaches the state through the handle or the ShellApp.
 */
#include "shell/start/setup.hpp"

#include <utility>

#include "base/error.hpp"
#include "base/log.hpp"
#include "identity.hpp"
#include "reminders/due_reminders.hpp"
#include "session/session.hpp"
#include "settings/settings.hpp"
#include "shell/platform/app_folders.hpp"
#include "shell/quick_add/shortcut.hpp"
#include "shell/reminders/notification_icon.hpp"
#include "shell/reminders/reminder_scheduler.hpp"
#include "shell/start/launch_flags.hpp"
#include "store/cache_file.hpp"

namespace quorvel {

namespace {

constexpr std::string_view kNotifyTarget = "quorvel_lib::notify";

void register_notification_identity(const ShellPort& shell, const std::filesystem::path& data_dir) {
  ensure_notification_icon(data_dir);
  // A failed registration only logs a warning under the notify target, and setup goes on.
  if (auto registered = shell.notifier->register_identity(kIdentity.product_name, data_dir / kNotificationIconFileName);
      !registered.ok()) {
    tasks_core::log_warn(kNotifyTarget, "registering for notifications failed: {}",
                         tasks_core::core_error_message(registered.error()));
  }
}

// True when the tray was built.
bool build_tray(const ShellPort& shell) {
  auto built = shell.tray->build(tray_model());
  if (built.ok()) return true;
  tasks_core::log_error(tasks_core::log_target::app, "creating the tray icon failed: {}",
                        tasks_core::core_error_message(built.error()));
  // Both lines are logged for any build failure, whatever its cause.
  tasks_core::log_warn(tasks_core::log_target::app, "no tray icon: AppIndicator library not found");
  return false;
}

}  // namespace

TrayModel tray_model() {
  // The entry with an empty id is the separator between sync and quit.
  return TrayModel{"main",
                   "Quorvel",
                   {
                       {"open", "Open Quorvel"},
                       {"quick-add", "New task\u2026"},
                       {"sync", "Sync now"},
                       {"", ""},
                       {"quit", "Quit Quorvel"},
                   }};
}

tasks_core::Status setup(const ShellApp& app, LaunchFlags flags, StorePreload* preload) {
  const ShellPort& shell = app.shell();

  tasks_core::Result<std::filesystem::path> data_dir = application_data_dir(*shell.environment);
  if (!data_dir.ok()) return std::move(data_dir).error();

  const std::filesystem::path cache_file = *data_dir / tasks_core::kCacheFileName;
  // The preload's take receives the cache path; without a preload the store is opened from that
  // same file.
  tasks_core::Store store = preload ? preload->take(cache_file) : tasks_core::open_store(cache_file);
  // Read before the store is moved into the state.
  const bool has_account = store.account.has_value();
  tasks_core::SettingsRead settings = tasks_core::load_settings_file(*data_dir / kSettingsFileName);
  // Step 4: the state below starts with initial_sync_status of this store; nothing is sent.

  register_notification_identity(shell, *data_dir);
  StartValues start;
  // Built is not shown: without a StatusNotifier host (GNOME without its extension) no icon appears.
  start.tray_available = build_tray(shell) && shell.tray->shown();
  // --quick-add starts hidden just as --hidden does; --show can still show the main window through
  // apply_launch_flags.
  start.start_hidden = flags.hidden || flags.quick_add;
  tasks_core::AlarmStateRead reminders = tasks_core::open_alarm_state(*data_dir / kReminderStateFileName);
  start.reminder_state = std::move(reminders.state);
  // Notices from the reminder state and then from the settings are collected in that order.
  if (reminders.notice) start.data_notices.push_back(std::move(*reminders.notice));
  start.keep_settings_original = settings.keep_original;
  if (settings.notice) start.data_notices.push_back(std::move(*settings.notice));

  std::shared_ptr<AppState> state = make_app_state(*data_dir, std::move(store), std::move(settings.settings),
                                                   app.timings().monotonic_now(), std::move(start));
  tasks_core::Result<App> handle = app.manage_state(state);
  // A refused registration returns before any session, shortcut or scheduler work starts.
  if (!handle.ok()) return std::move(handle).error();

  if (has_account) {
    // A session restore that fails to start ends setup with its error, so the shortcut and the
    // flags are never applied.
    if (auto started = start_restore_session(*handle); !started.ok()) return started;
  }

  std::optional<std::string> shortcut_error =
      register_quick_add_shortcut(app, current_settings(*state).quick_add_shortcut);
  *state->shortcut_error.lock() = std::move(shortcut_error);

  apply_launch_flags(app, flags, true);

  // The scheduler runs on the runtime with its own copy of the ShellApp, and setup returns without
  // waiting for it.
  app.runtime().spawn([app] { reminder_scheduler(app); });
  return {};
}

}  // namespace quorvel
