// The reminder scheduler, the background task that the setup step starts: its start-up chores, then a reminder pass every ten seconds whose due reminders become notifications.
#pragma once

#include <vector>

#include "reminders/due_reminders.hpp"
#include "shell/shell_app.hpp"

namespace quorvel {

// More due reminders than this in one pass are shown as one summary notification.
inline constexpr std::size_t kSummaryThreshold = 3;

// The event that hands due reminders to the main window when no notification could show them.
inline constexpr std::string_view kRemindersEvent = "reminders";

// Runs on the runtime: writes the start-up environment line on the blocking pool and waits for it;
// after the start delay (3 s) does the start-up chores and the first pass; then a pass each pass
// interval (10 s) after the end of the last. The waits are the runtime's timers, so the task ends
// with the runtime.
void reminder_scheduler(const ShellApp& app);

// Unless the program started hidden, shows the main window (a plain show) when it exists and is not
// visible; then pre-creates the quick-add window when should_precreate_quick_add holds. The window
// work is posted to the main thread.
void reminder_startup_chores(const ShellApp& app);

// One pass at tasks_core::now(), read once: with reminders on, collects the due reminders with the
// store's mutex and then the reminder state's held (reminders.json written meanwhile when the state
// changed or something is due), then posts their notifications to the main thread.
void reminder_pass(const ShellApp& app);

// The notifications of a pass: one per due reminder (action and launch uid its uid), or beyond
// three, one "{n} reminders" whose body is the first three titles and "…"; `summary` tells which.
std::vector<Toast> reminder_toasts(const std::vector<tasks_core::DueReminder>& due, bool& summary);

// Main thread: shows the notifications; when any fails, shows the main window and sends it
// "reminders" with every due reminder (summary) or those of the failed notifications.
void show_due_reminders(const ShellApp& app, const std::vector<Toast>& toasts,
                        const std::vector<tasks_core::DueReminder>& due, bool summary);

}  // namespace quorvel
