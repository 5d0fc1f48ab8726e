/*
 * Tests reminder logic: fire times of absolute and relative reminders anchored to a task's due or
 * start, and which reminders a check reports. A check works on an AlarmState with three parts:
 * `since`, which starts the window; `fired` keys, which stop a reminder from being shown twice;
 * and `snoozed` times. It mutates that state in place and reports whether it changed. The fixture
 * pins the local zone to Berlin and keeps one TaskMap and AlarmState across the checks of a test.
 * Later tests cover the JSON state file: reading, writing, and saving only when something changed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/log.hpp"
#include "reminders/due_reminders.hpp"
#include "reminders/due_reminders_json.hpp"
#include "temp_folder.hpp"

using namespace tasks_core;
namespace fs = std::filesystem;

namespace {

// A string that does not parse records a test failure naming it and returns a default Instant, so
// a bad literal fails the test without stopping the loop it is in.
Instant at(std::string_view rfc3339) {
  std::optional<Instant> i = parse_rfc3339(rfc3339);
  EXPECT_TRUE(i) << rfc3339;
  return i.value_or(Instant{});
}

// Renders an absent result as "nothing", so an optional instant compares as a plain string in
// EXPECT_EQ and reads clearly in a failure message.
std::string text(std::optional<Instant> i) { return i ? format_rfc3339(*i) : "nothing"; }

// The id is built from the uid before the uid is moved into the task. For example, task("a") gives
// id "/cal/tasks/a.ics", list "/cal/tasks/" (named "Inbox" in kLists) and summary "Task a".
Task task(std::string uid) {
  Task t;
  t.id = "/cal/tasks/" + uid + ".ics";
  t.uid = std::move(uid);
  t.list_id = "/cal/tasks/";
  t.summary = "Task " + t.uid;
  return t;
}

// The offset is negated, so before_due(900) fires 15 minutes before the due time.
Reminder before_due(std::int64_t seconds) { return Reminder::relative(-seconds, Related::Due); }

// Sorted so that comparisons do not depend on the order of the check's output, and so that
// adjacent_find and binary_search can work on the result.
std::vector<std::string> uids_of(const std::vector<DueReminder>& due) {
  std::vector<std::string> out;
  for (const DueReminder& d : due) out.push_back(d.uid);
  std::sort(out.begin(), out.end());
  return out;
}

// A std::map iterates in key order, so these keys come out sorted without a sort.
std::vector<std::string> keys_of(const std::map<std::string, Instant>& map) {
  std::vector<std::string> out;
  for (const auto& [k, v] : map) out.push_back(k);
  return out;
}

TaskList list(std::string id, std::string name) {
  TaskList l;
  l.id = std::move(id);
  l.name = std::move(name);
  return l;
}

// Two entries share the id "/cal/home/". The expected bodies name "Home", the first of them.
const std::vector<TaskList> kLists = {list("/cal/tasks/", "Inbox"), list("/cal/home/", "Home"),
                                      list("/cal/home/", "Second list of that id")};

// Every test runs in Berlin (CET, +01:00; CEST from 31 March 2024, +02:00).
class RemindersTest : public ::testing::Test {
 protected:
  ScopedLocalZone zone_{"Europe/Berlin"};

  TaskMap tasks_;
  AlarmState state_;
  // Zero gives tasks without reminders of their own a reminder at the due time; nullopt turns that
  // default off, as the default-reminder cases show.
  std::optional<std::int64_t> default_reminder_ = 0;

  void put(const Task& t) { tasks_.put(t.id, t); }
  // Runs a whole check at the given time against the fixture's state. Because state_ is updated in
  // place, each call sees `since`, fired keys and snoozes left by earlier calls.
  DueReminders check(std::string_view when) {
    return collect_due_reminders(state_, at(when), default_reminder_, tasks_, kLists);
  }
};

TEST_F(RemindersTest, FireTimes) {
  struct Case {
    Reminder reminder;
    std::optional<std::string> due;
    std::optional<std::string> start;
    std::string expected;
  };
  const std::optional<std::string> none;
  // An absolute UTC time fires as given. A floating absolute time is read on the Berlin clock, so
  // 09:00 in May (+02:00) becomes 07:00Z. An unreadable absolute time gives nothing. Relative
  // reminders use their own anchor. For example, 900 seconds before a 09:00Z due gives 08:45Z, and
  // 900 seconds before an 08:00Z start gives 07:45Z.
  const std::vector<Case> cases = {
      {Reminder::absolute("2024-05-01T07:00:00Z"), none, none, "2024-05-01T07:00:00Z"},
      {Reminder::absolute("2024-05-01T09:00:00"), none, none, "2024-05-01T07:00:00Z"},  // floating: local
      {Reminder::absolute("later"), "2024-05-01T09:00:00Z", none, "nothing"},
      {before_due(900), "2024-05-01T09:00:00Z", "2024-05-01T08:00:00Z", "2024-05-01T08:45:00Z"},
      {Reminder::relative(-900, Related::Start), "2024-05-01T09:00:00Z", "2024-05-01T08:00:00Z",
       "2024-05-01T07:45:00Z"},
      // The other anchor when one is missing or unreadable; nothing without both.
      {Reminder::relative(-900, Related::Start), "2024-05-01T09:00:00Z", none, "2024-05-01T08:45:00Z"},
      {Reminder::relative(-900, Related::Start), "2024-05-01T09:00:00Z", "soon", "2024-05-01T08:45:00Z"},
      {before_due(900), none, "2024-05-01T08:00:00Z", "2024-05-01T07:45:00Z"},
      {before_due(900), none, none, "nothing"},
      // A whole day counts from its local midnight, also backwards into the day before.
      {before_due(3600), "2024-05-10", none, "2024-05-09T21:00:00Z"},  // 23:00 local on the 9th
      {before_due(0), "2024-05-10", none, "2024-05-09T22:00:00Z"},
      {Reminder::relative(9 * 3600, Related::Due), "2024-03-31", none, "2024-03-31T07:00:00Z"},
      // A floating time moves on the wall clock, across the change to summer time.
      {Reminder::relative(86400, Related::Due), "2024-03-30T09:00:00", none, "2024-03-31T07:00:00Z"},
      // A UTC time: whole days keep the local time of day, the rest is exact.
      {Reminder::relative(86400, Related::Due), "2024-03-30T08:00:00Z", none, "2024-03-31T07:00:00Z"},
      {Reminder::relative(86400 + 60, Related::Due), "2024-03-30T08:00:00Z", none, "2024-03-31T07:01:00Z"},
      {before_due(86400 + 60), "2024-04-01T07:00:00Z", none, "2024-03-31T06:59:00Z"},
      {before_due(3600), "2024-03-31T02:30:00Z", none, "2024-03-31T01:30:00Z"},
      {Reminder::relative(-2 * 86400, Related::Due), "2024-03-31T12:00:00Z", none, "2024-03-29T13:00:00Z"},
  };
  // In the summer-time cases, 86400 seconds after 2024-03-30T08:00Z (09:00 CET) gives 09:00 CEST,
  // which is 07:00Z, not 08:00Z. The extra 60 seconds are then exact, giving 07:01Z. An hour
  // before 02:30Z on the change day is an exact 01:30Z. Two days before 14:00 CEST on 31 March is
  // 14:00 CET, which is 13:00Z.
  for (const Case& c : cases) {
    Task t = task("a");
    t.due = c.due;
    t.start = c.start;
    EXPECT_EQ(text(reminder_fire_time(c.reminder, t)), c.expected)
        << c.due.value_or("-") << " / " << c.start.value_or("-");
  }

  // Offsets beyond anything the calendar holds end far away or give nothing, and never crash.
  for (const char* due : {"2024-05-10", "2024-05-10T09:00:00", "2024-05-10T09:00:00Z"}) {
    // Both int64 extremes are tried against a whole-day, a floating and a UTC due time.
    for (std::int64_t offset : {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
      Task t = task("a");
      t.due = due;
      std::optional<Instant> fire = reminder_fire_time(Reminder::relative(offset, Related::Due), t);
      // Getting no result is accepted. The value is cast to double before std::abs, because
      // std::abs on the int64 minimum overflows; 2.5e11 seconds is roughly 7900 years.
      if (fire) {
        EXPECT_GT(std::abs(static_cast<double>(fire->seconds)), 2.5e11) << due << " " << offset;
      }
    }
  }
}

// With `since` unset, the first check sets it to the check time. A reminder one minute earlier is
// then outside the window and is not shown.
TEST_F(RemindersTest, TheFirstCheckStartsTheWindowAndShowsNothingOlder) {
  Task t = task("a");
  t.reminders = {Reminder::absolute("2024-05-01T06:59:00Z")};
  put(t);
  DueReminders r = check("2024-05-01T07:00:00Z");
  EXPECT_TRUE(r.due.empty());
  EXPECT_TRUE(r.state_changed);
  EXPECT_EQ(text(state_.since), "2024-05-01T07:00:00Z");

  // A later check keeps `since` and reports no change.
  r = check("2024-05-01T07:00:10Z");
  // `since` is only set once, so a second check leaves the state unchanged.
  EXPECT_FALSE(r.state_changed);
  EXPECT_EQ(text(state_.since), "2024-05-01T07:00:00Z");
}

// `since` is set a month back so that it does not cut into the window. The due time of 10:00+02:00
// is 08:00Z, so the reminder an hour before fires at 07:00Z.
TEST_F(RemindersTest, AReminderIsShownOnceAndForgottenAfterTwoDays) {
  state_.since = at("2024-04-01T00:00:00Z");
  Task t = task("a");
  t.due = "2024-05-01T10:00:00+02:00";
  t.reminders = {before_due(3600)};  // 09:00 local
  put(t);

  // One second before the fire time nothing is due, so the window does not reach into the future.
  EXPECT_TRUE(check("2024-05-01T06:59:59Z").due.empty());
  DueReminders r = check("2024-05-01T07:00:05Z");
  ASSERT_EQ(r.due.size(), 1u);
  // The body gives the due date as a day word, the local time, then " · " and the list name looked
  // up from the task's list_id.
  EXPECT_EQ(r.due[0], (DueReminder{"a", "/cal/tasks/a.ics", "Task a", "Due today at 10:00 \u00B7 Inbox"}));
  EXPECT_TRUE(r.state_changed);
  // The key is the uid, "@", and the fire time in Unix seconds: 2024-05-01T07:00:00Z is
  // 1714546800. The stored value is the fire time, not the check time.
  EXPECT_EQ(keys_of(state_.fired), std::vector<std::string>{"a@1714546800"});
  EXPECT_EQ(text(state_.fired["a@1714546800"]), "2024-05-01T07:00:00Z");

  // The fired key stops the same reminder from being reported again, and nothing is recorded, so
  // state_changed is false.
  r = check("2024-05-01T07:00:15Z");
  EXPECT_TRUE(r.due.empty());
  EXPECT_FALSE(r.state_changed);

  // 48 hours later the key goes, and the reminder is far outside the window: not shown again.
  r = check("2024-05-03T07:00:00Z");
  EXPECT_TRUE(r.due.empty());
  EXPECT_TRUE(r.state_changed);
  EXPECT_TRUE(state_.fired.empty());
}

// A reminder counts when its fire time is no later than the check and at most 24 hours old, with
// both bounds inclusive. A last change after the fire time suppresses it; a change at or before it
// does not. An unreadable last change is ignored.
TEST_F(RemindersTest, OnlyRemindersInsideTheWindowAndAfterTheLastChangeCount) {
  state_.since = at("2024-04-01T00:00:00Z");
  struct Case {
    const char* name;
    const char* fire;
    std::optional<std::string> modified;
    bool shown;
  };
  const std::vector<Case> cases = {
      {"fired 23 hours ago", "2024-04-30T08:00:00Z", std::nullopt, true},
      {"fired 24 hours ago", "2024-04-30T07:00:00Z", std::nullopt, true},
      {"fired 25 hours ago", "2024-04-30T06:00:00Z", std::nullopt, false},
      {"fires in a second", "2024-05-01T07:00:01Z", std::nullopt, false},
      {"set in an edit after its time", "2024-05-01T06:00:00Z", "2024-05-01T06:30:00Z", false},
      {"edited at its time", "2024-05-01T06:00:00Z", "2024-05-01T06:00:00Z", true},
      {"edited before its time", "2024-05-01T06:00:00Z", "2024-05-01T05:59:00Z", true},
      {"unreadable last change", "2024-05-01T06:00:00Z", "yesterday", true},
  };
  // Tasks and fired keys are cleared for each case so that the cases stand alone, while `since`
  // keeps its value from a month back.
  for (const Case& c : cases) {
    tasks_.clear();
    state_.fired.clear();
    Task t = task("a");
    t.reminders = {Reminder::absolute(c.fire)};
    t.modified = c.modified;
    put(t);
    EXPECT_EQ(check("2024-05-01T07:00:00Z").due.size(), c.shown ? 1u : 0u) << c.name;
  }

  // `since` holds back reminders that fired before it, even within 24 hours.
  tasks_.clear();
  state_.fired.clear();
  // `since` is an inclusive lower bound. The reminder at 05:59:59 is dropped and the one at
  // exactly 06:00Z fires, recorded as b@1714543200.
  state_.since = at("2024-05-01T06:00:00Z");
  Task t = task("b");
  t.reminders = {Reminder::absolute("2024-05-01T05:59:59Z"), Reminder::absolute("2024-05-01T06:00:00Z")};
  put(t);
  EXPECT_EQ(check("2024-05-01T07:00:00Z").due.size(), 1u);
  EXPECT_EQ(keys_of(state_.fired), std::vector<std::string>{"b@1714543200"});
}

// Both reminders, at 08:00Z and 08:30Z, fall inside the window at 08:40. The task gives one
// notification, but both keys are recorded, so neither fires later.
TEST_F(RemindersTest, TwoRemindersOfOneTaskGiveOneNotificationAndTwoKeys) {
  state_.since = at("2024-04-01T00:00:00Z");
  Task t = task("a");
  t.due = "2024-05-01T09:00:00Z";
  t.reminders = {before_due(3600), before_due(1800)};
  put(t);
  DueReminders r = check("2024-05-01T08:40:00Z");
  EXPECT_EQ(r.due.size(), 1u);
  EXPECT_EQ(keys_of(state_.fired), (std::vector<std::string>{"a@1714550400", "a@1714552200"}));
}

// The default applies only to a task with no reminders of its own and a timed due. With -600, a
// due of 09:00+02:00 (07:00Z) fires at 06:50Z, key a@1714546200; a floating 09:00 is read on the
// local clock and gives the same key. A whole-day due, no due, or own reminders that cannot fire
// give no key.
TEST_F(RemindersTest, DefaultReminderForTasksWithoutReminders) {
  state_.since = at("2024-04-01T00:00:00Z");
  struct Case {
    const char* name;
    std::optional<std::string> due;
    std::vector<Reminder> reminders;
    std::optional<std::int64_t> default_reminder;
    std::vector<std::string> keys;
  };
  const std::vector<Case> cases = {
      {"due time, -600", "2024-05-01T09:00:00+02:00", {}, -600, {"a@1714546200"}},  // 08:50 local
      {"due time, at due", "2024-05-01T09:00:00+02:00", {}, 0, {"a@1714546800"}},
      {"floating due", "2024-05-01T09:00:00", {}, -600, {"a@1714546200"}},
      {"no default", "2024-05-01T09:00:00+02:00", {}, std::nullopt, {}},
      {"whole-day due", "2024-05-01", {}, -600, {}},
      {"no due", std::nullopt, {}, -600, {}},
      {"own reminder without anchor", std::nullopt, {before_due(60)}, -600, {}},
  };
  for (const Case& c : cases) {
    tasks_.clear();
    state_.fired.clear();
    Task t = task("a");
    t.due = c.due;
    t.reminders = c.reminders;
    put(t);
    // Set before each check, so the case's default reaches collect_due_reminders.
    default_reminder_ = c.default_reminder;
    check("2024-05-01T07:30:00Z");
    EXPECT_EQ(keys_of(state_.fired), c.keys) << c.name;
  }
}

// The editor's snoozed_until holds back reminders that fire before it. At 08:10, the 08:00
// reminder is not shown. At 08:31, both tasks are shown under the snooze time, 08:30Z
// (1714552200). This includes b, which has only a whole-day due and no reminders. The 09:00
// reminder of a, after the snooze, fires on its own.
TEST_F(RemindersTest, ATaskSnoozedFromTheEditorRemindsAtItsSnoozeTimeOnly) {
  state_.since = at("2024-04-01T00:00:00Z");
  Task with_reminder = task("a");
  with_reminder.reminders = {Reminder::absolute("2024-05-01T08:00:00Z"), Reminder::absolute("2024-05-01T09:00:00Z")};
  with_reminder.snoozed_until = "2024-05-01T08:30:00Z";
  Task without = task("b");
  without.snoozed_until = "2024-05-01T08:30:00Z";
  without.due = "2024-05-01";
  put(with_reminder);
  put(without);

  EXPECT_TRUE(check("2024-05-01T08:10:00Z").due.empty());
  DueReminders r = check("2024-05-01T08:31:00Z");
  EXPECT_EQ(uids_of(r.due), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(keys_of(state_.fired), (std::vector<std::string>{"a@1714552200", "b@1714552200"}));
  EXPECT_EQ(uids_of(check("2024-05-01T09:00:00Z").due), std::vector<std::string>{"a"});
}

// The task is read from stored calendar text. The DISPLAY alarm is 15 minutes before a 10:00
// Berlin due (08:00Z), so it fires at 07:45Z, key 1714549500. The EMAIL alarm gives no reminder.
TEST_F(RemindersTest, RemindersReadFromStoredAlarms) {
  state_.since = at("2024-04-01T00:00:00Z");
  const std::string ics =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:pay-rent\r\nSUMMARY:Pay rent\r\n"
      "DUE;TZID=Europe/Berlin:20240501T100000\r\nLAST-MODIFIED:20240430T120000Z\r\n"
      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;RELATED=END:-PT15M\r\nEND:VALARM\r\n"
      "BEGIN:VALARM\r\nACTION:EMAIL\r\nTRIGGER;RELATED=END:-PT5M\r\nEND:VALARM\r\n"
      "END:VTODO\r\nEND:VCALENDAR\r\n";
  Result<Task> t = task_from_entry("/cal/home/pay-rent.ics", "/cal/home/", ics, false);
  ASSERT_TRUE(t.ok());
  put(*t);
  EXPECT_TRUE(check("2024-05-01T07:44:59Z").due.empty());
  // At 07:44:59 the DISPLAY alarm is still one second away, so only this later check reports it.
  DueReminders r = check("2024-05-01T07:56:00Z");  // 09:56 local; the e-mail alarm is not a reminder
  ASSERT_EQ(r.due.size(), 1u);
  EXPECT_EQ(r.due[0],
            (DueReminder{"pay-rent", "/cal/home/pay-rent.ics", "Pay rent", "Due today at 10:00 \u00B7 Home"}));
  EXPECT_EQ(keys_of(state_.fired), std::vector<std::string>{"pay-rent@1714549500"});
}

// Snooze lengths are clamped: 0 becomes one minute, and anything above 10080 minutes (one week)
// becomes one week from now.
TEST_F(RemindersTest, SnoozeLengthsAndReplacement) {
  const Instant now = at("2024-05-01T07:00:00Z");
  struct Case {
    std::uint32_t minutes;
    const char* until;
  };
  const std::vector<Case> cases = {
      {0, "2024-05-01T07:01:00Z"},     {1, "2024-05-01T07:01:00Z"},
      {15, "2024-05-01T07:15:00Z"},    {10080, "2024-05-08T07:00:00Z"},
      {20000, "2024-05-08T07:00:00Z"}, {std::numeric_limits<std::uint32_t>::max(), "2024-05-08T07:00:00Z"},
  };
  for (const Case& c : cases) {
    AlarmState s;
    // Each case starts from a fresh state, so each snooze is a change and returns true.
    EXPECT_TRUE(snooze_reminder(s, "a", c.minutes, now));
    EXPECT_EQ(text(s.snoozed["a"]), c.until) << c.minutes;
  }
  AlarmState s;
  EXPECT_TRUE(snooze_reminder(s, "a", 10, now));
  // The same end instant again returns false: nothing changed. A shorter snooze replaces the
  // longer one under the same uid rather than adding a second entry.
  EXPECT_FALSE(snooze_reminder(s, "a", 10, now));  // the same instant again
  EXPECT_TRUE(snooze_reminder(s, "a", 5, now));
  EXPECT_EQ(text(s.snoozed["a"]), "2024-05-01T07:05:00Z");
  EXPECT_EQ(s.snoozed.size(), 1u);
}

// After a reminder is shown and snoozed for 10 minutes, the check at 07:05 reports nothing.
TEST_F(RemindersTest, ASnoozedReminderComesBackOnceWhenItsTimeHasCome) {
  state_.since = at("2024-04-01T00:00:00Z");
  Task t = task("a");
  t.reminders = {Reminder::absolute("2024-05-01T07:00:00Z"), Reminder::absolute("2024-05-01T07:10:00Z")};
  put(t);

  EXPECT_EQ(check("2024-05-01T07:00:05Z").due.size(), 1u);
  EXPECT_TRUE(snooze_reminder(state_, "a", 10, at("2024-05-01T07:00:10Z")));
  EXPECT_TRUE(check("2024-05-01T07:05:00Z").due.empty());
  // The snooze ends while the second reminder fires: one notification.
  DueReminders r = check("2024-05-01T07:10:20Z");
  EXPECT_EQ(uids_of(r.due), std::vector<std::string>{"a"});
  EXPECT_TRUE(r.state_changed);
  EXPECT_TRUE(state_.snoozed.empty());
  EXPECT_TRUE(check("2024-05-01T07:10:30Z").due.empty());

  // Snoozed again without any reminder firing: it shows once when the snooze ends.
  snooze_reminder(state_, "a", 1, at("2024-05-01T07:11:00Z"));
  EXPECT_EQ(uids_of(check("2024-05-01T07:12:00Z").due), std::vector<std::string>{"a"});
  EXPECT_TRUE(check("2024-05-01T07:12:10Z").due.empty());
}

// Completed and cancelled tasks report nothing even with reminders or a snooze from the editor.
TEST_F(RemindersTest, CompletedTasksAndGoneTasksNeverRemind) {
  state_.since = at("2024-04-01T00:00:00Z");
  Task done = task("done");
  done.completed = true;
  done.status = TaskStatus::Completed;
  done.reminders = {Reminder::absolute("2024-05-01T07:00:00Z")};
  done.snoozed_until = "2024-05-01T07:00:00Z";
  Task cancelled = task("cancelled");
  cancelled.completed = true;
  cancelled.status = TaskStatus::Cancelled;
  cancelled.reminders = done.reminders;
  put(done);
  put(cancelled);
  state_.snoozed = {{"done", at("2024-05-01T06:30:00Z")},
                    {"gone", at("2024-05-01T06:30:00Z")},
                    {"later", at("2024-05-01T08:30:00Z")}};

  // State snoozes for a completed task ("done") and for a uid that is not in the map ("gone") are
  // dropped. Only "later", a future snooze whose uid is also absent, survives, which is why the
  // state counts as changed.
  DueReminders r = check("2024-05-01T07:00:05Z");
  EXPECT_TRUE(r.due.empty());
  EXPECT_TRUE(r.state_changed);
  EXPECT_TRUE(state_.fired.empty());
  EXPECT_EQ(keys_of(state_.snoozed), std::vector<std::string>{"later"});
}

// The check done a part at a time, with the map changed between the parts: tasks added (enough to
// rehash it, which starts the walk over) and removed. Each task is shown at most once, every task
// kept throughout is shown, and a snooze whose time has come ends with the last part.
TEST_F(RemindersTest, ACheckInPartsShowsEachTaskOnceWhateverChangesBetweenThem) {
  // 340 tasks due at 07:00Z, plus one whose only claim is a state snooze that ended at 06:30Z.
  state_.since = at("2024-04-01T00:00:00Z");
  const auto due_task = [](const std::string& uid) {
    Task t = task(uid);
    t.reminders = {Reminder::absolute("2024-05-01T07:00:00Z")};
    return t;
  };
  constexpr int kKept = 300;
  for (int i = 0; i < kKept; ++i) put(due_task("kept-" + std::to_string(i)));
  for (int i = 0; i < 40; ++i) put(due_task("gone-" + std::to_string(i)));
  Task snoozed = task("snoozed");
  snoozed.due = "2024-06-01";
  put(snoozed);
  state_.snoozed = {{"snoozed", at("2024-05-01T06:30:00Z")}};

  // DueReminderCheck carries the check time and default across calls. Each step works on part of
  // the map and returns true once the check is complete, and take() gives the result.
  DueReminderCheck parts(at("2024-05-01T07:00:05Z"), default_reminder_);
  int steps = 1;
  // With this many tasks, the first step cannot finish the walk.
  ASSERT_FALSE(parts.step(state_, tasks_, kLists));
  // The "gone" tasks are removed between steps; the test then requires every "kept" task and no
  // duplicate.
  for (int i = 0; i < 40; ++i) tasks_.erase(task("gone-" + std::to_string(i)).id);
  const std::size_t buckets = tasks_.records().bucket_count();
  // Tasks are added until the bucket count changes, forcing a rehash while the walk is under way.
  for (int i = 0; tasks_.records().bucket_count() == buckets; ++i) put(due_task("added-" + std::to_string(i)));
  while (!parts.step(state_, tasks_, kLists)) ++steps;
  // More than two steps means the walk really spanned the changes made to the map.
  EXPECT_GT(steps, 2);

  DueReminders r = parts.take();
  std::vector<std::string> uids = uids_of(r.due);
  // On the sorted uids, adjacent_find finds any uid reported twice.
  EXPECT_EQ(std::adjacent_find(uids.begin(), uids.end()), uids.end()) << "a task shown twice";
  for (int i = 0; i < kKept; ++i) {
    EXPECT_TRUE(std::binary_search(uids.begin(), uids.end(), "kept-" + std::to_string(i))) << i;
  }
  // The snoozed task has only a due date a month away, so it is reported because its snooze ended;
  // that snooze is cleared.
  EXPECT_TRUE(std::binary_search(uids.begin(), uids.end(), "snoozed"));
  EXPECT_TRUE(state_.snoozed.empty());
  EXPECT_TRUE(r.state_changed);
  // Whatever was recorded is not due again.
  EXPECT_TRUE(check("2024-05-01T07:00:10Z").due.empty());
}

// Day words are relative to the local date of the check: yesterday, today, tomorrow, then weekday
// names up to six days ahead, then "8 May"; past dates beyond yesterday read "Was due on 29 Apr".
// A timed due stays "Due" until five minutes after it: 08:55:00 still reads "Due", 08:55:01 reads
// "Was due". A known list adds " · " and its name. An unreadable due is treated as no due. A
// summary of only whitespace, including the ideographic space, becomes "Untitled task"; any other
// summary is kept with its spaces.
TEST_F(RemindersTest, NotificationTexts) {
  struct Case {
    const char* now;
    std::optional<std::string> due;
    std::string list_id;
    std::string summary;
    std::string title;
    std::string body;
  };
  const std::string tasks = "/cal/tasks/";
  const std::string home = "/cal/home/";
  // 1 May 2024 is a Wednesday.
  const std::vector<Case> cases = {
      {"2024-05-01T09:00:00+02:00", "2024-04-30", "/none/", "Pay rent", "Pay rent", "Was due yesterday"},
      {"2024-05-01T09:00:00+02:00", "2024-05-01", "/none/", "x", "x", "Due today"},
      {"2024-05-01T23:59:00+02:00", "2024-05-02", "/none/", "x", "x", "Due tomorrow"},
      {"2024-05-01T09:00:00+02:00", "2024-05-01T08:50:00+02:00", "/none/", "x", "x", "Was due today at 08:50"},
      {"2024-05-01T08:54:00+02:00", "2024-05-01T08:50:00+02:00", "/none/", "x", "x", "Due today at 08:50"},
      {"2024-05-01T08:55:00+02:00", "2024-05-01T08:50:00+02:00", "/none/", "x", "x", "Due today at 08:50"},
      {"2024-05-01T08:55:01+02:00", "2024-05-01T08:50:00+02:00", "/none/", "x", "x", "Was due today at 08:50"},
      {"2024-05-01T09:00:00+02:00", "2024-05-04", "/none/", "x", "x", "Due on Saturday"},
      {"2024-05-01T09:00:00+02:00", "2024-05-03", "/none/", "x", "x", "Due on Friday"},
      {"2024-05-01T09:00:00+02:00", "2024-05-07", "/none/", "x", "x", "Due on Tuesday"},
      {"2024-05-01T09:00:00+02:00", "2024-05-08", "/none/", "x", "x", "Due on 8 May"},
      {"2024-05-04T09:00:00+02:00", "2024-05-12", "/none/", "x", "x", "Due on 12 May"},
      {"2024-05-01T09:00:00+02:00", "2024-04-29", "/none/", "x", "x", "Was due on 29 Apr"},
      {"2024-05-01T09:00:00+02:00", "2024-01-05T18:30:00", "/none/", "x", "x", "Was due on 5 Jan at 18:30"},
      {"2024-05-01T09:00:00+02:00", "2024-05-02T18:30:00", home, "x", "x", "Due tomorrow at 18:30 \u00B7 Home"},
      // A UTC due time is shown on the local clock, on its local date.
      {"2024-05-01T09:00:00+02:00", "2024-05-01T22:30:00Z", home, "x", "x", "Due tomorrow at 00:30 \u00B7 Home"},
      {"2024-05-01T09:00:00+02:00", "2024-05-02", home, "x", "x", "Due tomorrow \u00B7 Home"},
      {"2024-05-01T09:00:00+02:00", std::nullopt, home, "x", "x", "Home"},
      {"2024-05-01T09:00:00+02:00", "soon", tasks, "x", "x", "Inbox"},
      {"2024-05-01T09:00:00+02:00", std::nullopt, "/none/", "x", "x", ""},
      {"2024-05-01T09:00:00+02:00", std::nullopt, "/none/", "  \u3000\t", "Untitled task", ""},
      {"2024-05-01T09:00:00+02:00", std::nullopt, "/none/", "", "Untitled task", ""},
      {"2024-05-01T09:00:00+02:00", std::nullopt, "/none/", " Call Bo ", " Call Bo ", ""},
  };
  for (const Case& c : cases) {
    Task t = task("u1");
    t.due = c.due;
    t.list_id = c.list_id;
    t.summary = c.summary;
    // The same function builds the notification text that the checks report, so uid and id are
    // carried over unchanged.
    DueReminder d = reminder_notification(t, kLists, at(c.now));
    EXPECT_EQ(d.title, c.title) << c.summary;
    EXPECT_EQ(d.body, c.body) << c.now << " " << c.due.value_or("-");
    EXPECT_EQ(d.uid, "u1");
    EXPECT_EQ(d.id, "/cal/tasks/u1.ics");
  }
  // The JSON keeps the field order uid, id, title, body and has no spaces.
  EXPECT_EQ(to_json_text(due_reminder_to_json(DueReminder{"u", "/a.ics", "T", "Due today"})),
            R"({"uid":"u","id":"/a.ics","title":"T","body":"Due today"})");
}

TEST(AlarmStateFile, WritesCompactJsonWithFractionsOnlyWhenNeeded) {
  AlarmState s;
  // An empty state writes `since` as null and both maps as empty objects.
  EXPECT_EQ(alarm_state_to_json(s), R"({"since":null,"fired":{},"snoozed":{}})");
  s.since = at("2024-05-01T09:00:00+02:00");
  s.fired["a@1714546800"] = at("2024-05-01T07:00:00Z");
  s.snoozed["b"] = at("2024-05-01T07:00:00.1234Z");
  // Instants are written in UTC. Fractions appear only when nonzero, with six digits: .1234
  // becomes .123400.
  EXPECT_EQ(alarm_state_to_json(s),
            R"({"since":"2024-05-01T07:00:00Z","fired":{"a@1714546800":"2024-05-01T07:00:00Z"},)"
            R"("snoozed":{"b":"2024-05-01T07:00:00.123400Z"}})");
  Result<AlarmState> back = alarm_state_from_json(alarm_state_to_json(s));
  ASSERT_TRUE(back.ok());
  // Writing then reading gives back an equal state, fractions included.
  EXPECT_EQ(*back, s);
}

// Missing fields take empty values and unknown fields are ignored. A lowercase "z" and an offset
// with a fraction are accepted and stored as UTC. Duplicate keys, wrong types, a null or array
// map, a non-object top, trailing text, empty text and a leading byte-order mark are all rejected.
TEST(AlarmStateFile, ReadingRules) {
  struct Case {
    const char* json;
    bool reads;
    const char* described;  // since | fired keys | snoozed keys
  };
  const std::vector<Case> cases = {
      {R"({"fired":{}})", true, "nothing||"},
      {R"({})", true, "nothing||"},
      {R"({"since":null,"other":[1],"snoozed":{"x":"2024-05-01T09:00:00+02:00"}})", true, "nothing||x"},
      {R"({"since":"2024-05-01T09:00:00.5+02:00","fired":{"a@1":"2024-05-01T07:00:00Z","b@2":"2024-05-01T07:00:00z"}})",
       true, "2024-05-01T07:00:00.500Z|a@1,b@2|"},
      {R"({"since":"2024-05-01T07:00:00Z","since":"2024-05-01T07:00:00Z"})", false, ""},
      {R"({"fired":{"a@1":"2024-05-01T07:00:00Z","a@1":"2024-05-01T07:00:00Z"}})", false, ""},
      {R"({"since":5})", false, ""},
      {R"({"since":"yesterday"})", false, ""},
      {R"({"fired":null})", false, ""},
      {R"({"fired":[]})", false, ""},
      {R"({"snoozed":{"x":1714546800}})", false, ""},
      {R"([])", false, ""},
      {R"({"fired":{}} {})", false, ""},
      {"", false, ""},
      {"\xEF\xBB\xBF{}", false, ""},
  };
  for (const Case& c : cases) {
    Result<AlarmState> r = alarm_state_from_json(c.json);
    ASSERT_EQ(r.ok(), c.reads) << c.json;
    if (!r.ok()) continue;
    // Builds "since|fired keys|snoozed keys", with a comma only before keys after the first in
    // each part, which is what the back() == '|' test decides.
    std::string described = text(r->since) + "|";
    for (const auto& [k, v] : r->fired) described += (described.back() == '|' ? "" : ",") + k;
    described += "|";
    for (const auto& [k, v] : r->snoozed) described += (described.back() == '|' ? "" : ",") + k;
    EXPECT_EQ(described, c.described) << c.json;
  }
}

TEST(AlarmStateFile, AnUnreadableFileGivesTheEmptyStateAndStaysUntilTheStateChanges) {
  ScopedLocalZone zone("Europe/Berlin");
  TempFolder dir;
  const fs::path path = dir / "reminders.json";
  const TaskMap no_tasks;
  LogCapture log;

  // A missing file reads as the empty state, and loading does not create the file.
  EXPECT_EQ(load_alarm_state(path), AlarmState{});  // missing
  EXPECT_FALSE(fs::exists(path));
  fs::create_directories(dir / "folder.json");
  // A directory in place of the file also reads as the empty state.
  EXPECT_EQ(load_alarm_state(dir / "folder.json"), AlarmState{});

  const std::string corrupt = R"({"since":"2024-05-01T07:00:00Z","since":null})";
  write_file_text(path, corrupt);
  AlarmState state = load_alarm_state(path);
  // A file that does not read gives the empty state, is left untouched and logs nothing.
  EXPECT_EQ(state, AlarmState{});
  EXPECT_EQ(read_file_text(path), corrupt);
  EXPECT_TRUE(log.records().empty());

  // A snooze that changes nothing writes nothing.
  state.snoozed["x"] = at("2024-05-01T08:00:00Z");
  // The snooze ends at 08:00Z, the instant already stored, so it is not a change and the corrupt
  // file is not rewritten.
  snooze_and_save(state, path, "x", 60, at("2024-05-01T07:00:00Z"));
  EXPECT_EQ(read_file_text(path), corrupt);

  // The first check sets `since`: a change, so the file is replaced by the whole state.
  std::vector<DueReminder> due = run_reminder_check(state, path, at("2024-05-01T07:00:00Z"), 0, no_tasks, {});
  EXPECT_TRUE(due.empty());
  EXPECT_EQ(read_file_text(path), alarm_state_to_json(state));
  EXPECT_EQ(load_alarm_state(path), state);
  EXPECT_FALSE(fs::exists(dir / "reminders.tmp"));

  // A check that changes nothing and finds nothing leaves the file alone.
  write_file_text(path, "sentinel");
  run_reminder_check(state, path, at("2024-05-01T07:00:10Z"), 0, no_tasks, {});
  EXPECT_EQ(read_file_text(path), "sentinel");

  // A real snooze is saved at once.
  snooze_and_save(state, path, "y", 5, at("2024-05-01T07:00:20Z"));
  EXPECT_EQ(load_alarm_state(path).snoozed.count("y"), 1u);
  EXPECT_TRUE(log.records().empty());
}

// The save path lies under a regular file, so the save cannot succeed.
TEST(AlarmStateFile, AFailedSaveIsLoggedAndTheStateKept) {
  TempFolder dir;
  write_file_text(dir / "blocker", "");
  AlarmState state;
  state.since = at("2024-05-01T07:00:00Z");
  LogCapture log;
  // The failed save still leaves the snooze in memory and logs exactly one warning, with the
  // target and message prefix checked below.
  snooze_and_save(state, dir / "blocker" / "reminders.json", "a", 5, at("2024-05-01T07:00:00Z"));
  EXPECT_EQ(state.snoozed.size(), 1u);
  const std::vector<LogRecord> records = log.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, LogLevel::Warn);
  EXPECT_EQ(records[0].target, "tasks_core::alarms");
  EXPECT_EQ(records[0].message.rfind("saving reminder state failed: Could not save local data: ", 0), 0u)
      << records[0].message;
}

}  // namespace
