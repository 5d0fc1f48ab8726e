// Fire times of reminders, the check for due reminders and the texts of their notifications.
#include <array>
#include <set>

#include "reminders/due_reminders.hpp"
#include "text/text.hpp"

namespace tasks_core {

namespace {

namespace chr = std::chrono;

constexpr std::int64_t kSecondsPerDay = 86'400;
// A due time counts as passed ("Was due") once it lies this far behind.
constexpr std::int64_t kOverdueGraceSeconds = 300;

constexpr std::array<const char*, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::optional<DateValue> date_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return parse_iso_date(*text);
}

std::optional<Instant> instant_of(const std::optional<std::string>& text) {
  std::optional<DateValue> value = date_of(text);
  if (!value) return std::nullopt;
  return date_to_utc(*value);
}

// A wall-clock time moved by seconds and read in the local zone; nothing past the 64-bit range.
std::optional<Instant> wall_clock_plus(std::int64_t wall_seconds, std::uint32_t nanos, std::int64_t offset) {
  std::int64_t moved;
  if (__builtin_add_overflow(wall_seconds, offset, &moved)) return std::nullopt;
  return date_to_utc(DateValue::floating(chr::local_seconds{chr::seconds{moved}}, nanos));
}

// "today", "tomorrow", "yesterday", "on Friday" (2 to 6 days ahead) or "on 5 Jan".
std::string day_word(chr::year_month_day day, chr::year_month_day today) {
  const std::int64_t n = (chr::sys_days{day} - chr::sys_days{today}).count();
  if (n == 0) return "today";
  if (n == 1) return "tomorrow";
  if (n == -1) return "yesterday";
  if (n >= 2 && n <= 6) return std::string("on ") + kWeekdays[chr::weekday{chr::sys_days{day}}.c_encoding()];
  return "on " + std::to_string(static_cast<unsigned>(day.day())) + " " +
         kMonths[static_cast<unsigned>(day.month()) - 1];
}

std::string two_digits(std::int64_t n) {
  return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

// "HH:MM" of an instant in the local zone.
std::string local_clock_text(Instant at) {
  const std::int64_t wall = local_time(at).time_since_epoch().count();
  std::int64_t of_day = wall % kSecondsPerDay;
  if (of_day < 0) of_day += kSecondsPerDay;
  return two_digits(of_day / 3600) + ":" + two_digits(of_day / 60 % 60);
}

std::string due_text(const Task& task, Instant now) {
  const std::optional<DateValue> due = date_of(task.due);
  if (!due) return {};
  const chr::year_month_day day = local_date(*due);
  const chr::year_month_day today = local_date(now);
  if (due->kind() == DateValue::Date) {
    return std::string(chr::sys_days{day} < chr::sys_days{today} ? "Was due" : "Due") + " " + day_word(day, today);
  }
  const Instant due_at = date_to_utc(*due);
  const bool passed = due_at < add_seconds(now, -kOverdueGraceSeconds);
  return std::string(passed ? "Was due" : "Due") + " " + day_word(day, today) + " at " + local_clock_text(due_at);
}

// The instant of a reminder given the task's due and start texts (see reminder_fire_time).
std::optional<Instant> fire_time(const Reminder& reminder, const std::optional<std::string>& due_text,
                                 const std::optional<std::string>& start_text) {
  if (const Reminder::Absolute* absolute = reminder.as_absolute()) return instant_of(absolute->at);
  const Reminder::Relative& relative = *reminder.as_relative();
  const std::optional<DateValue> due = date_of(due_text);
  const std::optional<DateValue> start = date_of(start_text);
  const std::optional<DateValue>& anchor =
      relative.related == Related::Due ? (due ? due : start) : (start ? start : due);
  if (!anchor) return std::nullopt;

  switch (anchor->kind()) {
    case DateValue::Date:      // counts from the local midnight of the day
    case DateValue::Floating:  // moves on the wall clock
      return wall_clock_plus(anchor->seconds(), anchor->nanos(), relative.offset);
    case DateValue::Utc:
      break;
  }
  // Whole days first, so that they keep the local time of day; then the rest as exact seconds.
  const std::int64_t days = relative.offset / kSecondsPerDay;
  const std::int64_t rest = relative.offset % kSecondsPerDay;
  return add_seconds(date_to_utc(shift_days(*anchor, days)), rest);
}

// The fire times of one task, in order: its reminders (or the default reminder after a due
// date-time when it has none), then its snooze in place of every earlier one.
std::vector<Instant> fire_times(const ReminderFields& task, std::optional<std::int64_t> default_reminder) {
  std::vector<Instant> times;
  if (!task.reminders.empty()) {
    for (const Reminder& r : task.reminders) {
      if (std::optional<Instant> t = fire_time(r, task.due, task.start)) times.push_back(*t);
    }
  } else if (default_reminder) {
    std::optional<DateValue> due = date_of(task.due);
    if (due && due->kind() != DateValue::Date) times.push_back(add_seconds(date_to_utc(*due), *default_reminder));
  }
  if (std::optional<Instant> snoozed_until = instant_of(task.snoozed_until)) {
    std::erase_if(times, [&](Instant t) { return t <= *snoozed_until; });
    times.push_back(*snoozed_until);
  }
  return times;
}

}  // namespace

std::optional<Instant> reminder_fire_time(const Reminder& reminder, const Task& task) {
  return fire_time(reminder, task.due, task.start);
}

DueReminder reminder_notification(const Task& task, const std::vector<TaskList>& lists, Instant now) {
  DueReminder out;
  out.uid = task.uid;
  out.id = task.id;
  out.title = trim(task.summary).empty() ? std::string("Untitled task") : task.summary;
  out.body = due_text(task, now);
  for (const TaskList& list : lists) {
    if (list.id != task.list_id) continue;
    out.body += out.body.empty() ? list.name : " \u00B7 " + list.name;
    break;
  }
  return out;
}

DueReminderCheck::DueReminderCheck(Instant now, std::optional<std::int64_t> default_reminder)
    : now_(now), default_reminder_(default_reminder) {}

bool DueReminderCheck::step(AlarmState& state, const TaskMap& tasks, const std::vector<TaskList>& lists) {
  if (!started_) {
    started_ = true;
    fired_before_ = state.fired.size();
    snoozed_before_ = state.snoozed.size();
    had_since_ = state.since.has_value();
    if (!state.since) state.since = now_;
    window_start_ = std::max(*state.since, add_seconds(now_, -kReminderLookBackSeconds));
    buckets_ = tasks.records().bucket_count();
  }

  // Only the tasks that may fire a reminder keep its fields; the whole task is built for a due one.
  const TaskMap::Map& records = tasks.records();
  if (records.bucket_count() != buckets_) {
    next_bucket_ = 0;
    buckets_ = records.bucket_count();
  }
  for (std::size_t walked = 0; next_bucket_ < buckets_ && walked < kTasksPerStep; ++next_bucket_) {
    for (auto it = records.begin(next_bucket_); it != records.end(next_bucket_); ++it, ++walked) {
      const auto& [key, record] = *it;
      if (record.completed || !record.reminder) continue;
      const ReminderFields& fields = *record.reminder;
      const std::optional<Instant> last_change = instant_of(fields.modified);
      bool due = false;
      for (Instant t : fire_times(fields, default_reminder_)) {
        if (t > now_ || t < window_start_ || (last_change && t < *last_change)) continue;
        // Every fire time that counts is recorded, also once the task is known to be due.
        if (state.fired.insert_or_assign(fired_key(record.uid, t), t).second) due = true;
      }
      if (!due || reported_.count(record.uid) != 0) continue;
      const Task* task = tasks.find(key);
      if (task == nullptr) continue;
      reported_.insert(record.uid);
      result_.due.push_back(reminder_notification(*task, lists, now_));
    }
  }
  if (next_bucket_ < buckets_) return false;

  for (auto it = state.snoozed.begin(); it != state.snoozed.end();) {
    if (it->second > now_) {
      ++it;
      continue;
    }
    const std::string uid = it->first;
    it = state.snoozed.erase(it);
    if (reported_.count(uid)) continue;
    for (const std::string& key : tasks.keys_with_uid(uid)) {
      const TaskRecord* record = tasks.record(key);
      if (record == nullptr || record->completed) continue;
      const Task* task = tasks.find(key);
      if (task == nullptr) continue;
      reported_.insert(uid);
      result_.due.push_back(reminder_notification(*task, lists, now_));
      break;
    }
  }

  const Instant forget_before = add_seconds(now_, -kFiredLifetimeSeconds);
  std::erase_if(state.fired, [&](const auto& entry) { return entry.second <= forget_before; });

  result_.state_changed = !had_since_ || state.fired.size() != fired_before_ || state.snoozed.size() != snoozed_before_;
  return true;
}

DueReminders collect_due_reminders(AlarmState& state, Instant now, std::optional<std::int64_t> default_reminder,
                                   const TaskMap& tasks, const std::vector<TaskList>& lists) {
  DueReminderCheck check(now, default_reminder);
  while (!check.step(state, tasks, lists)) {
  }
  return check.take();
}

}  // namespace tasks_core
