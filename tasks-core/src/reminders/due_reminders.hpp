// Due reminders: the reminder state and its file reminders.json, fire times, the check for due reminders, snoozes and notification texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "dates/dates.hpp"
#include "json/json_fields.hpp"
#include "model/task.hpp"
#include "store/store.hpp"

namespace tasks_core {

// Reminders that fired longer ago than this are not shown (also not after the program was off).
inline constexpr std::int64_t kReminderLookBackSeconds = 86'400;
// Shown reminders are remembered this long after their fire time.
inline constexpr std::int64_t kFiredLifetimeSeconds = 172'800;
// A snooze lasts at least one minute and at most one week.
inline constexpr std::uint32_t kMaxSnoozeMinutes = 10'080;

// The bookkeeping that makes each reminder appear once.
struct AlarmState {
  // Reminders that fired before this time are never shown; set by the first check that finds none.
  std::optional<Instant> since;
  // The reminders already shown: "{uid}@{fire time in whole seconds since 1970}" to the fire time.
  std::map<std::string, Instant> fired;
  // Task UID to the instant until which the user snoozed the task's reminder.
  std::map<std::string, Instant> snoozed;

  bool operator==(const AlarmState&) const = default;
};

// One notification to show.
struct DueReminder {
  std::string uid;
  std::string id;     // the task's href
  std::string title;  // the summary, or "Untitled task"
  std::string body;   // "Due tomorrow · Inbox", "Was due today at 08:50", "Inbox", ...

  bool operator==(const DueReminder&) const = default;
};

// {"uid", "id", "title", "body"} in the main window's "reminders" event.
constexpr auto field_list(const DueReminder*) {
  using enum FieldUse;
  return fields("DueReminder", Field{"uid", &DueReminder::uid, required}, Field{"id", &DueReminder::id, required},
                Field{"title", &DueReminder::title, required}, Field{"body", &DueReminder::body, required});
}

// The key under which a shown reminder is remembered.
std::string fired_key(const std::string& uid, Instant fire_time);

// The compact text of reminders.json: {"since":..,"fired":{..},"snoozed":{..}}; instants in RFC
// 3339 UTC with a fraction only when it is not zero; since null when none.
std::string alarm_state_to_json(const AlarmState& state);
// Reads that text: any RFC 3339 offset, unknown keys skipped, a missing since as none and missing
// maps as empty. A repeated key, a value of the wrong type or text that is not JSON is refused.
Result<AlarmState> alarm_state_from_json(std::string_view text);

// reminders.json holds a record per reminder shown in the last two days and per snooze, each under
// a hundred bytes: 4 MiB is tens of thousands of them. A larger file is not read.
inline constexpr std::size_t kReminderStateMaxBytes = 4 * 1024 * 1024;

// The state in reminders.json; the empty state when the file is missing or cannot be read (a link
// at its name, a FIFO, a device or a file of more than kReminderStateMaxBytes is not read). Logs
// nothing and leaves the file as it is.
AlarmState load_alarm_state(const std::filesystem::path& path);

// What the start read of reminders.json.
struct AlarmStateRead {
  AlarmState state;
  // What the user must be told: the file did not read, and where it was kept.
  std::optional<std::string> notice;
};

// The state in reminders.json for the start. A missing file gives the empty state silently. A file
// that cannot be read or does not read as the state gives the empty state, and is moved aside as
// "reminders.<UTC time>.corrupt.json" (set_aside_corrupt, which logs it), with a notice for the
// user that names the copy (or says that the file could not be moved and is replaced at the next
// save).
AlarmStateRead open_alarm_state(const std::filesystem::path& path);
// Writes the state through write_atomic; a failure is logged as a warning (target
// tasks_core::alarms) and the state in memory stays as it is.
void save_alarm_state(const AlarmState& state, const std::filesystem::path& path);

// The instant at which a reminder of the task fires: an absolute reminder's instant, or the due or
// start date (the other one when it is missing) moved by the offset. Whole days of the offset keep
// the local time of day across changes of the zone offset. Nothing without a readable anchor.
std::optional<Instant> reminder_fire_time(const Reminder& reminder, const Task& task);

// The notification of a task seen at `now`, with the name of its list (the first list of that id).
DueReminder reminder_notification(const Task& task, const std::vector<TaskList>& lists, Instant now);

struct DueReminders {
  std::vector<DueReminder> due;  // at most one per task UID
  bool state_changed = false;    // `since` was set or entries were added or removed
};

// Finds the reminders due at `now` among the tasks that are not completed, records them in
// `state.fired`, ends the snoozes whose time has come (each shows its task once more), and forgets
// fired entries older than 48 hours. A reminder is due when its fire time lies between the later of
// `since` and now minus 24 hours, and now, is not earlier than the task's last change, and has not
// been shown yet. A task without reminders gets `default_reminder` seconds after a due date-time.
// Runs with the store's mutex held, then the reminder state's; the caller saves the state when it
// changed or something is due (see run_reminder_check).
DueReminders collect_due_reminders(AlarmState& state, Instant now, std::optional<std::int64_t> default_reminder,
                                   const TaskMap& tasks, const std::vector<TaskList>& lists);

// The same check a part of the tasks at a time, so that the caller can let the store go between
// parts: a check of every task holds it for as long as the zone and date work of thousands of
// tasks takes. Each step runs with the store's mutex held, then the reminder state's, both
// released between steps. A task changed, added or removed between steps is seen as it was when
// its part was walked (as if the check had run just before or just after the change); a rehash of
// the map starts the walk over, which shows nothing twice (a recorded reminder is not due again).
class DueReminderCheck {
 public:
  DueReminderCheck(Instant now, std::optional<std::int64_t> default_reminder);

  // Walks the next part of the tasks; the step that ends the walk also ends the snoozes whose
  // time has come and forgets old fired entries. True once the check is complete.
  bool step(AlarmState& state, const TaskMap& tasks, const std::vector<TaskList>& lists);

  // What the complete check found (as collect_due_reminders answers it).
  DueReminders take() { return std::move(result_); }

  // The least number of tasks one step walks (whole buckets of the map, so a few more at times).
  static constexpr std::size_t kTasksPerStep = 32;

 private:
  Instant now_;
  std::optional<std::int64_t> default_reminder_;
  bool started_ = false;
  Instant window_start_{};
  std::size_t fired_before_ = 0;
  std::size_t snoozed_before_ = 0;
  bool had_since_ = false;
  std::size_t next_bucket_ = 0;
  std::size_t buckets_ = 0;  // the map's bucket count when the walk began
  std::set<std::string> reported_;
  DueReminders result_;
};

// Snoozes a task's reminder for 1 to 10,080 minutes from now (0 counts as 1, more as 10,080),
// replacing an earlier snooze. True when the state changed.
bool snooze_reminder(AlarmState& state, const std::string& uid, std::uint32_t minutes, Instant now);

// One reminder check as the program runs it: collect_due_reminders, then save_alarm_state to
// `path` when the state changed or something is due. The caller holds the store's mutex and then
// the reminder state's, which keeps writes of the file apart.
std::vector<DueReminder> run_reminder_check(AlarmState& state, const std::filesystem::path& path, Instant now,
                                            std::optional<std::int64_t> default_reminder, const TaskMap& tasks,
                                            const std::vector<TaskList>& lists);

// The Snooze action: snooze_reminder, then save_alarm_state when the state changed. The caller
// holds the reminder state's mutex.
void snooze_and_save(AlarmState& state, const std::filesystem::path& path, const std::string& uid,
                     std::uint32_t minutes, Instant now);

}  // namespace tasks_core
