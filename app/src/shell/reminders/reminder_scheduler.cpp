/*
 * Drives reminders. reminder_scheduler writes the environment line, then after the start delay
 * runs the start-up chores and the first pass, and chains later passes. A pass collects due
 * reminders in parts under the store and reminder-state locks, taken in that order, then saves the
 * reminder state. It posts the resulting notifications to the main thread, where
 * show_due_reminders shows them. Reminders whose notifications failed are handed to the main
 * window's page instead.
 */
#include "shell/reminders/reminder_scheduler.hpp"

#include <set>
#include <string>
#include <utility>

#include "base/clock.hpp"
#include "base/error.hpp"
#include "base/log.hpp"
#include "shell/main_thread.hpp"
#include "shell/quick_add/quick_add.hpp"
#include "shell/start/startup_environment.hpp"
#include "shell/windows/main_window.hpp"

namespace quorvel {

namespace {

// Each run reschedules itself from inside its own task rather than looping, so a slow pass pushes
// the next one back instead of two passes running at once.
void schedule_pass(const ShellApp& app, SteadyClock::duration delay) {
  app.runtime().spawn_after(delay, [app] {
    reminder_pass(app);
    schedule_pass(app, app.timings().reminder_pass_interval);
  });
}

// A plain show of the main window when nothing has shown it. Main thread.
void show_main_if_hidden(const ShellApp& app) {
  WindowService& windows = *app.shell().windows;
  if (!windows.exists(kMainWindow)) return;
  // A failed visibility query leaves the window alone rather than showing it.
  tasks_core::Result<bool> visible = windows.is_visible(kMainWindow);
  if (visible.ok() && !*visible) (void)windows.show(kMainWindow);
}

}  // namespace

void reminder_scheduler(const ShellApp& app) {
  try {
    // get() waits for the line and rethrows any exception from the blocking task, which the catch
    // then drops.
    app.runtime().run_blocking([app] { log_startup_environment(app); }).get();
  } catch (...) {
    // The line is only informative; the scheduler goes on without it.
  }
  app.runtime().spawn_after(app.timings().reminder_start_delay, [app] {
    reminder_startup_chores(app);
    reminder_pass(app);
    schedule_pass(app, app.timings().reminder_pass_interval);
  });
}

void reminder_startup_chores(const ShellApp& app) {
  std::optional<App> handle = app.app();
  if (!handle) return;
  AppState& state = handle->state();
  // The result of run_on_main is discarded, so failing to reach the main thread just skips the
  // show.
  if (!state.start_hidden) (void)run_on_main(*app.shell().main_thread, [app] { show_main_if_hidden(app); });
  // Without a usable shortcut the window is not built here; open_quick_add asks for it when it is
  // first needed.
  if (should_precreate_quick_add(state)) {
    precreate_quick_add_window(app);
  } else {
    tasks_core::log_info(kQuickAddLog, "the quick add window is not built ahead: no usable shortcut");
  }
}

void reminder_pass(const ShellApp& app) {
  std::optional<App> handle = app.app();
  if (!handle) return;
  AppState& state = handle->state();
  const tasks_core::Settings settings = current_settings(state);
  // With reminders off the pass does nothing at all, including no save of the reminder state.
  if (!settings.reminders) return;
  const tasks_core::Instant now = tasks_core::Instant::from_time_point(tasks_core::now());

  // A part of the tasks at a time: commands that wait for the store go between the parts. The
  // store's mutex is taken before the reminder state's, and both are let go after each part.
  tasks_core::DueReminderCheck check(now, settings.default_reminder);
  // step returns true when the check is finished; between parts both locks are dropped and
  // let_waiting_go_first lets queued store users in before the next part.
  for (;;) {
    bool done = false;
    {
      auto store = state.store.lock();
      auto reminders = state.reminder_state.lock();
      done = check.step(*reminders, store->tasks, store->lists);
    }
    if (done) break;
    state.store.let_waiting_go_first();
  }
  tasks_core::DueReminders found = check.take();
  // The file is written without the store: the reminder state's mutex keeps its writes apart.
  if (found.state_changed || !found.due.empty()) {
    auto reminders = state.reminder_state.lock();
    tasks_core::save_alarm_state(*reminders, state.reminder_state_path);
  }
  std::vector<tasks_core::DueReminder> due = std::move(found.due);
  if (due.empty()) return;

  bool summary = false;
  std::vector<Toast> toasts = reminder_toasts(due, summary);
  // toasts is moved into the task but due is copied, since show_due_reminders needs both; a failed
  // post only logs, and the reminder state has already been saved above.
  auto posted = app.shell().main_thread->post(
      [app, toasts = std::move(toasts), due, summary] { show_due_reminders(app, toasts, due, summary); });
  if (!posted.ok()) {
    tasks_core::log_warn(tasks_core::log_target::app, "showing notifications failed: {}",
                         tasks_core::core_error_message(posted.error()));
  }
}

std::vector<Toast> reminder_toasts(const std::vector<tasks_core::DueReminder>& due, bool& summary) {
  std::vector<Toast> toasts;
  // Example: five due reminders A to E give summary true and one toast "5 reminders" with body "A,
  // B, C, …" and no uids; exactly three give three toasts, each using its uid as action and launch
  // uid.
  summary = due.size() > kSummaryThreshold;
  if (summary) {
    std::string body;
    for (std::size_t i = 0; i < kSummaryThreshold; ++i) body += due[i].title + ", ";
    body += "\u2026";
    toasts.push_back(Toast{std::to_string(due.size()) + " reminders", std::move(body), std::nullopt, std::nullopt});
    return toasts;
  }
  for (const tasks_core::DueReminder& reminder : due) {
    toasts.push_back(Toast{reminder.title, reminder.body, reminder.uid, reminder.uid});
  }
  return toasts;
}

void show_due_reminders(const ShellApp& app, const std::vector<Toast>& toasts,
                        const std::vector<tasks_core::DueReminder>& due, bool summary) {
  // A summary toast has no action_uid, so its failure adds no uid; for a summary, every due
  // reminder is sent to the page instead.
  std::set<std::string> failed_uids;
  bool failed = false;
  for (const Toast& toast : toasts) {
    tasks_core::Status shown = app.shell().notifier->show_toast(toast);
    if (shown.ok()) continue;
    tasks_core::log_info(tasks_core::log_target::app, "notification not shown: {}",
                         tasks_core::core_error_message(shown.error()));
    failed = true;
    if (toast.action_uid) failed_uids.insert(*toast.action_uid);
  }
  if (!failed) return;
  show_main_window(app);
  nlohmann::ordered_json payload = nlohmann::ordered_json::array();
  for (const tasks_core::DueReminder& reminder : due) {
    // For a summary every due reminder is sent; otherwise only those whose own toast failed,
    // matched by uid.
    if (!summary && !failed_uids.count(reminder.uid)) continue;
    payload.push_back({{"uid", reminder.uid}, {"id", reminder.id}, {"title", reminder.title}, {"body", reminder.body}});
  }
  // The main window is shown first, then the list goes to its page as the reminders event; without
  // an app handle nothing is sent.
  if (std::optional<App> handle = app.app()) (void)handle->emit_to(EventTarget::Main, kRemindersEvent, payload);
}

}  // namespace quorvel
