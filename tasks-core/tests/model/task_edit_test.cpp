/*
 * Tests how task patches edit a VTODO component and how a new task calendar is built, with the
 * clock fixed at kNow and the local zone set to Berlin. Most cases go through edited and
 * check_edits: they build a VTODO from property lines, apply the patch, and compare the resulting
 * lines as one joined string. Other tests call apply_task_patch directly to check error kinds and
 * messages, returned next dates, child alarms, and that a failed patch leaves the component or the
 * written calendar text unchanged. Reminder tests and new-calendar tests swap in a fixed or
 * failing random source, because new alarms draw their UIDs from it.
 */
#include <gtest/gtest.h>

#include "base/clock.hpp"
#include "dates/recur.hpp"
#include "model/task_edit.hpp"
#include "model_test_support.hpp"
#include "result_checks.hpp"

using namespace tasks_core;
using namespace tasks_core::testing;

namespace {

// Thursday 2024-05-09, 12:00 in Berlin.
const Instant kNow = instant_at(2024, 5, 9, 10, 0, 0);
// kNow written as a UTC basic-format stamp; completing a task without a usable rule is expected to
// write exactly this after COMPLETED:.
constexpr const char* kStamp = "20240509T100000Z";

// Fixture for every test; its only job is to hold the local zone for the whole test.
class TaskEditTest : public ::testing::Test {
 protected:
  // In May, Berlin is UTC+2, so the expectations follow it: a floating 09:00 becomes 07:00Z, and
  // local midnight of 2024-05-01 is 20240430T220000Z.
  ScopedLocalZone zone_{"Europe/Berlin"};
};

// A patch field left out of the designated initializer means "leave as is", set(...) means "write
// this text", and clear() means "remove the property".
Patch<std::string> set(const char* text) { return Patch<std::string>::set(text); }
// Several fields treat clear() like an empty or blank set(...): both remove the property, as the
// cases below show.
Patch<std::string> clear() { return Patch<std::string>::clear(); }

// Applies the patch and answers the VTODO's property lines, failing the test when it fails.
std::vector<std::string> edited(std::vector<std::string> lines, const TaskPatch& patch,
                                std::optional<std::string>* moved_to = nullptr) {
  // Uses the default optional moved_to as an out-parameter, so tests that do not care about the
  // next date can ignore it.
  Component todo = todo_of(lines);
  Result<std::optional<std::string>> result = apply_task_patch(todo, patch, kNow);
  // On failure the test is marked failed and an empty line list comes back, so the comparison that
  // follows also fails instead of comparing stale lines.
  if (!result.ok()) {
    ADD_FAILURE() << "patch failed: " << result.error();
    return {};
  }
  // The result holds the next date as text when a repeating task moved on, and nullopt otherwise;
  // it is copied out only on success.
  if (moved_to) *moved_to = *result;
  return property_lines(todo);
}

// Comparing joined strings instead of vectors makes a failing expectation print both listings one
// line each, with each line ending in "\n".
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// One table row: the VTODO lines before the patch, the patch, and the exact property lines after
// it, order included.
struct EditCase {
  const char* name;
  std::vector<std::string> before;
  TaskPatch patch;
  std::vector<std::string> after;
};

// None of the rows handed to check_edits may move a repeating task on, so each one must also
// report no next date.
void check_edits(const std::vector<EditCase>& cases) {
  for (const EditCase& c : cases) {
    std::optional<std::string> moved;
    EXPECT_EQ(joined(edited(c.before, c.patch, &moved)), joined(c.after)) << c.name;
    EXPECT_EQ(moved, std::nullopt) << c.name;
  }
}

}  // namespace

// Covers title, notes, priority and sort order. Titles are trimmed on both sides, even of U+3000,
// and have ';' and ',' escaped. Of the parameters, LANGUAGE is kept and ALTREP is dropped, and
// duplicate SUMMARY lines collapse into one. Notes lose only trailing whitespace and have newlines
// escaped as \n. Priority is clamped, so 12 becomes 9, and 0 removes every PRIORITY line. A new
// priority value replaces the line in place but drops its parameters. The sort-order property is
// appended at the end.
TEST_F(TaskEditTest, TitleNotesPriorityAndSortOrder) {
  check_edits({
      {"title trimmed and escaped, parameters kept without ALTREP",
       {"UID:1", "SUMMARY;LANGUAGE=en;ALTREP=\"cid:x\":Old", "SUMMARY:Second"},
       {.summary = " \tPay rent; now, please\u3000"},
       {"UID:1", "SUMMARY;LANGUAGE=en:Pay rent\\; now\\, please"}},
      {"empty title written as it is", {"SUMMARY:Old"}, {.summary = ""}, {"SUMMARY:"}},
      {"notes trimmed at the end only",
       {"SUMMARY:x"},
       {.description = set("  a,b\nc \n")},
       {"SUMMARY:x", "DESCRIPTION:  a\\,b\\nc"}},
      {"blank notes remove them", {"DESCRIPTION:old", "DESCRIPTION:older"}, {.description = set("  ")}, {}},
      {"null notes remove them", {"DESCRIPTION:old"}, {.description = clear()}, {}},
      {"empty patch keeps everything",
       {"SUMMARY:x", "DESCRIPTION:old", "PRIORITY:3"},
       {},
       {"SUMMARY:x", "DESCRIPTION:old", "PRIORITY:3"}},
      {"priority 0 removes it", {"PRIORITY:3", "PRIORITY:4"}, {.priority = 0}, {}},
      {"priority above 9 is 9", {"PRIORITY:3"}, {.priority = 12}, {"PRIORITY:9"}},
      {"priority set in place", {"PRIORITY;X=1:3", "SUMMARY:x"}, {.priority = 5}, {"PRIORITY:5", "SUMMARY:x"}},
      {"sort order", {"SUMMARY:x"}, {.sort_order = -3}, {"SUMMARY:x", "X-APPLE-SORT-ORDER:-3"}},
  });
}

// Categories come out as a single CATEGORIES line appended at the end. Items are trimmed, blank
// items are dropped, and a ',' inside an item is escaped. An empty list or a list of only blanks
// removes the property.
TEST_F(TaskEditTest, CategoriesAndParent) {
  // A parent link is any RELATED-TO that has no RELTYPE, or has RELTYPE PARENT in any letter case
  // ("parent" counts, and so does a line carrying only X-Y=1). Empty or null removes every such
  // link and keeps CHILD relations. A new parent is trimmed, escaped, and appended with
  // RELTYPE=PARENT.
  check_edits({
      {"categories trimmed, blanks dropped, one property at the end",
       {"CATEGORIES:old", "SUMMARY:x", "CATEGORIES:older"},
       {.categories = std::vector<std::string>{"a", " ", "b ", "x,y"}},
       {"SUMMARY:x", "CATEGORIES:a,b,x\\,y"}},
      {"an empty list removes them", {"CATEGORIES:a,b"}, {.categories = std::vector<std::string>{}}, {}},
      {"a list of blanks removes them", {"CATEGORIES:a"}, {.categories = std::vector<std::string>{" ", ""}}, {}},
      {"empty parent removes the link and keeps other relations",
       {"RELATED-TO:OLD", "RELATED-TO;RELTYPE=CHILD:KID", "RELATED-TO;RELTYPE=parent:OLD2"},
       {.parent_uid = set("")},
       {"RELATED-TO;RELTYPE=CHILD:KID"}},
      {"null parent removes the link",
       {"RELATED-TO;RELTYPE=CHILD:KID", "RELATED-TO;X-Y=1:OLD"},
       {.parent_uid = clear()},
       {"RELATED-TO;RELTYPE=CHILD:KID"}},
      {"new parent trimmed and escaped at the end",
       {"RELATED-TO:OLD", "RELATED-TO;RELTYPE=CHILD:KID", "SUMMARY:x"},
       {.parent_uid = set(" NEW;1 ")},
       {"RELATED-TO;RELTYPE=CHILD:KID", "SUMMARY:x", "RELATED-TO;RELTYPE=PARENT:NEW\\;1"}},
  });
}

// Date texts map to three forms. A floating time is written as local with no Z, an offset time is
// converted to UTC, and a bare date becomes VALUE=DATE. Setting DUE removes DURATION, while
// clearing DUE or setting DTSTART keeps it. Planned start and snooze are always stored in UTC; a
// whole-day snooze on 2024-05-01 counts from Berlin midnight, which is 20240430T220000Z. A planned
// duration of 45 minutes is written as PT45M, and both 0 and null remove it.
TEST_F(TaskEditTest, DatesPlannedStartSnoozeAndDuration) {
  check_edits({
      {"floating due removes DURATION",
       {"DURATION:PT1H", "DUE:20240101T000000Z"},
       {.due = set("2024-05-01T09:00")},
       {"DUE:20240501T090000"}},
      {"offset due becomes UTC", {}, {.due = set("2024-05-01T09:00:00+02:00")}, {"DUE:20240501T070000Z"}},
      {"whole-day due", {"DUE:20240101T000000Z"}, {.due = set(" 2024-05-01 ")}, {"DUE;VALUE=DATE:20240501"}},
      {"null due keeps DURATION", {"DUE:20240101T000000Z", "DURATION:PT1H"}, {.due = clear()}, {"DURATION:PT1H"}},
      {"start keeps DURATION",
       {"DURATION:PT1H"},
       {.start = set("2024-04-30")},
       {"DURATION:PT1H", "DTSTART;VALUE=DATE:20240430"}},
      {"null start", {"DTSTART:20240101T000000Z", "DTSTART:20240102T000000Z"}, {.start = clear()}, {}},
      {"planned start stored as UTC", {}, {.planned = set("2024-05-01T09:00")}, {"X-QUORVEL-PLANNED:20240501T070000Z"}},
      {"null planned start", {"X-QUORVEL-PLANNED:20240501T070000Z"}, {.planned = clear()}, {}},
      {"snooze on a whole day counts from local midnight",
       {},
       {.snoozed_until = set("2024-05-01")},
       {"X-QUORVEL-SNOOZED-UNTIL:20240430T220000Z"}},
      {"null snooze", {"X-QUORVEL-SNOOZED-UNTIL:20240430T220000Z"}, {.snoozed_until = clear()}, {}},
      {"planned duration",
       {},
       {.planned_minutes = Patch<std::uint32_t>::set(45)},
       {"X-QUORVEL-PLANNED-DURATION:PT45M"}},
      {"planned duration 0 removes it",
       {"X-QUORVEL-PLANNED-DURATION:PT45M"},
       {.planned_minutes = Patch<std::uint32_t>::set(0)},
       {}},
      {"null planned duration",
       {"X-QUORVEL-PLANNED-DURATION:PT45M"},
       {.planned_minutes = Patch<std::uint32_t>::clear()},
       {}},
  });
}

// The message quotes the text exactly as given, surrounding spaces included. Planned start refuses
// a bare date even though snooze accepts one, and unpadded dates such as 2024-5-1 are refused.
TEST_F(TaskEditTest, UnreadableDatesFailWithTheTextAsGiven) {
  // The year-range rows go outside once shifted to UTC. 0000-01-01T00:00+01:00 lands in year -1,
  // and 9999-12-31T23:00-02:00 lands in 10000-01-01T01:00Z. The floating 00:30 planned start is
  // shifted by Berlin's offset, east of UTC, so it too falls before year 0000.
  const std::pair<TaskPatch, const char*> cases[] = {
      {{.due = set(" 2024-02-30 ")}, "invalid date ' 2024-02-30 '"},
      {{.start = set("tomorrow")}, "invalid date 'tomorrow'"},
      {{.planned = set("2024-05-01")}, "invalid date '2024-05-01'"},
      {{.planned = set("soon")}, "invalid date 'soon'"},
      {{.snoozed_until = set("2024-5-1")}, "invalid date '2024-5-1'"},
      // Readable, but outside the four-digit years the VTODO's date texts can hold: written, they
      // would not read back and the task would silently lose the date.
      {{.due = set("0000-01-01T00:00:00+01:00")}, "invalid date '0000-01-01T00:00:00+01:00'"},
      {{.start = set("9999-12-31T23:00:00-02:00")}, "invalid date '9999-12-31T23:00:00-02:00'"},
      {{.planned = set("0000-01-01T00:30")}, "invalid date '0000-01-01T00:30'"},
      {{.snoozed_until = set("9999-12-31T23:59:59-00:01")}, "invalid date '9999-12-31T23:59:59-00:01'"},
  };
  for (const auto& [patch, message] : cases) {
    Component todo = todo_of({"SUMMARY:x"});
    // failure_of presumably yields the error of a failed result; the model-level kind InvalidDate
    // sits inside the Model core error.
    const CoreError error = failure_of(apply_task_patch(todo, patch, kNow));
    EXPECT_EQ(error.kind, CoreError::Kind::Model);
    EXPECT_EQ(error.model.kind, ModelError::Kind::InvalidDate);
    EXPECT_EQ(core_error_message(error), message);
  }
}

// A set rule is trimmed, and every leading "RRULE:" prefix is stripped, however many times it
// repeats. The FROM=COMPLETION part moves out of the rule into the repeat-from extension property.
// Old RRULE parameters are dropped. A repeating task with no date at all gets DUE on today's local
// date, 20240509. A rule that cannot be parsed is stored unchanged. A blank rule, a rule of only
// FROM=COMPLETION, or null removes both RRULE and the extension.
TEST_F(TaskEditTest, RepeatRule) {
  check_edits({
      {"own rule part split off; a task without dates gets today as due date",
       {"SUMMARY:x"},
       {.rrule = set("RRULE:FREQ=WEEKLY;FROM=COMPLETION")},
       {"SUMMARY:x", "RRULE:FREQ=WEEKLY", "X-QUORVEL-REPEAT-FROM:COMPLETION", "DUE;VALUE=DATE:20240509"}},
      {"repeated prefixes go, the extension goes, an existing date stays",
       {"DTSTART:20240101T090000Z", "RRULE;X-A=1:FREQ=DAILY", "X-QUORVEL-REPEAT-FROM:COMPLETION"},
       {.rrule = set("  RRULE:RRULE:FREQ=MONTHLY;BYMONTHDAY=-1 ")},
       {"DTSTART:20240101T090000Z", "RRULE:FREQ=MONTHLY;BYMONTHDAY=-1"}},
      {"an unreadable rule is stored as given",
       {"DUE;VALUE=DATE:20240510"},
       {.rrule = set("FREQ=SOMETIMES")},
       {"DUE;VALUE=DATE:20240510", "RRULE:FREQ=SOMETIMES"}},
      {"line breaks around the rule are trimmed away",
       {"DUE;VALUE=DATE:20240510"},
       {.rrule = set("\r\nFREQ=DAILY\n")},
       {"DUE;VALUE=DATE:20240510", "RRULE:FREQ=DAILY"}},
      {"empty rule removes both",
       {"RRULE:FREQ=DAILY", "X-QUORVEL-REPEAT-FROM:COMPLETION", "DUE;VALUE=DATE:20240510"},
       {.rrule = set(" ")},
       {"DUE;VALUE=DATE:20240510"}},
      {"a rule of only the own part removes both",
       {"RRULE:FREQ=DAILY", "X-QUORVEL-REPEAT-FROM:COMPLETION"},
       {.rrule = set("FROM=COMPLETION")},
       {}},
      {"null rule removes both", {"RRULE:FREQ=DAILY", "X-QUORVEL-REPEAT-FROM:COMPLETION"}, {.rrule = clear()}, {}},
  });
}

TEST_F(TaskEditTest, RuleTextWithControlCharactersIsRefusedBeforeAnyChange) {
  // Control characters are refused anywhere inside the rule text: CR/LF, 0x01 and DEL. Line breaks
  // that only surround the rule are trimmed away first, as the RepeatRule test shows.
  for (const char* rule : {"FREQ=DAILY\r\nX-INJECTED:1", "FREQ=DAILY\nEND:VTODO", "FREQ=DAILY;\x01X=1", "FREQ=\x7F"}) {
    Component todo = todo_of({"SUMMARY:x", "DUE;VALUE=DATE:20240510"});
    const Component before = todo;
    const CoreError error =
        failure_of(apply_task_patch(todo, TaskPatch{.summary = "changed", .rrule = set(rule)}, kNow));
    EXPECT_EQ(error.kind, CoreError::Kind::Invalid);
    EXPECT_EQ(core_error_message(error), "The repeat rule must not contain control characters");
    // The summary in the same patch is not applied either, so the rule is checked before any
    // property is touched.
    EXPECT_EQ(todo, before);
  }
}

// Reminder patches replace the set of alarms the task manages, matching existing alarms by
// trigger.
TEST_F(TaskEditTest, Reminders) {
  // Every random byte is 0xAB, so each new alarm gets the same predictable UID, which the test can
  // spell out.
  ScopedRandom fixed([](std::uint8_t* out, std::size_t n) {
    std::fill(out, out + n, 0xAB);
    return true;
  });
  const std::string new_uid_line = "UID:ABABABAB-ABAB-4BAB-ABAB-ABABABABABAB";
  const std::vector<std::string> kept_alarm = {
      "BEGIN:VALARM", "UID:KEEP-ME", "X-EXTRA:1", "ACTION:DISPLAY", "TRIGGER;RELATED=END:-PT15M", "END:VALARM"};
  // The task starts with one alarm that should survive (-PT15M relative to the end), an e-mail
  // alarm, and a display alarm at PT0S.
  std::vector<std::string> lines = {"SUMMARY:Old"};
  lines.insert(lines.end(), kept_alarm.begin(), kept_alarm.end());
  for (const char* line : {"BEGIN:VALARM", "ACTION:EMAIL", "TRIGGER:-PT1H", "END:VALARM", "BEGIN:VALARM",
                           "ACTION:DISPLAY", "TRIGGER:PT0S", "END:VALARM"}) {
    lines.push_back(line);
  }

  Component todo = todo_of(lines);
  // The two -900 s reminders relative to Due are -PT15M with RELATED=END. The first one reuses the
  // existing alarm, and the duplicate creates a second alarm. -31622400 s is exactly 366 days and
  // is written -P366D without RELATED, because relative to Start is the default. Going one second
  // past 366 days in either direction drops the reminder. The absolute reminder is trimmed and
  // converted to UTC. An unreadable absolute reminder, or one in year -1, is dropped.
  TaskPatch patch{.summary = "Pay rent, now",
                  .reminders = std::vector<Reminder>{
                      Reminder::relative(-900, Related::Due), Reminder::relative(-900, Related::Due),
                      Reminder::relative(-31622400, Related::Start), Reminder::relative(-31622401, Related::Start),
                      Reminder::relative(31622401, Related::Due), Reminder::absolute(" 2024-05-01T09:00:00+02:00 "),
                      Reminder::absolute("not a date"),
                      Reminder::absolute("0000-01-01T00:00:00+01:00"),  // no TRIGGER text holds year -1
                  }};
  ASSERT_TRUE(apply_task_patch(todo, patch, kNow).ok());
  // Five alarms remain: the kept one, the e-mail one, and three new ones. The PT0S start alarm and
  // the four dropped reminders are gone.
  ASSERT_EQ(todo.components.size(), 5u);
  // The matching alarm keeps its UID and extra properties; the e-mail alarm stays; the start
  // alarm at 0 is gone; new alarms follow in list order, titled with the new summary.
  EXPECT_EQ(todo.components[0], component_of(kept_alarm));
  EXPECT_EQ(line_of(todo.components[1], "ACTION"), "ACTION:EMAIL");
  EXPECT_EQ(joined(property_lines(todo.components[2])),
            joined({new_uid_line, "ACTION:DISPLAY", "DESCRIPTION:Pay rent\\, now", "TRIGGER;RELATED=END:-PT15M"}));
  EXPECT_EQ(line_of(todo.components[3], "TRIGGER"), "TRIGGER:-P366D");
  EXPECT_EQ(line_of(todo.components[4], "TRIGGER"), "TRIGGER;VALUE=DATE-TIME:20240501T070000Z");

  // Applying the same list again changes nothing.
  const Component settled = todo;
  // Idempotent: every wanted trigger now has its alarm, so matching finds all of them and creates
  // no new UIDs.
  ASSERT_TRUE(apply_task_patch(todo, patch, kNow).ok());
  EXPECT_EQ(todo, settled);

  // An empty list removes every reminder alarm and keeps the foreign one.
  ASSERT_TRUE(apply_task_patch(todo, TaskPatch{.reminders = std::vector<Reminder>{}}, kNow).ok());
  ASSERT_EQ(todo.components.size(), 1u);
  EXPECT_EQ(line_of(todo.components[0], "ACTION"), "ACTION:EMAIL");
}

// Completed sets STATUS, stamps COMPLETED with kNow (replacing an older stamp), and sets
// PERCENT-COMPLETE to 100. NeedsAction removes both COMPLETED and PERCENT-COMPLETE. InProcess and
// Cancelled remove COMPLETED but keep the percentage. A missing STATUS is appended at the end. A
// rule that cannot be parsed, or a rule with no date to anchor it, makes completion plain, with no
// next date.
TEST_F(TaskEditTest, StatusOfATaskWithoutRule) {
  const std::string completed = std::string("COMPLETED:") + kStamp;
  check_edits({
      {"completed stamps the time",
       {"SUMMARY:x", "STATUS:NEEDS-ACTION"},
       {.status = TaskStatus::Completed},
       {"SUMMARY:x", "STATUS:COMPLETED", completed, "PERCENT-COMPLETE:100"}},
      {"completing again re-stamps",
       {"STATUS:COMPLETED", "COMPLETED:20200101T000000Z", "PERCENT-COMPLETE:100"},
       {.status = TaskStatus::Completed},
       {"STATUS:COMPLETED", completed, "PERCENT-COMPLETE:100"}},
      {"needs-action removes completion",
       {"STATUS:COMPLETED", "COMPLETED:20200101T000000Z", "PERCENT-COMPLETE:100"},
       {.status = TaskStatus::NeedsAction},
       {"STATUS:NEEDS-ACTION"}},
      {"in-process keeps the percentage",
       {"STATUS:COMPLETED", "COMPLETED:20200101T000000Z", "PERCENT-COMPLETE:100"},
       {.status = TaskStatus::InProcess},
       {"STATUS:IN-PROCESS", "PERCENT-COMPLETE:100"}},
      {"cancelled keeps the percentage",
       {"COMPLETED:20200101T000000Z", "PERCENT-COMPLETE:40"},
       {.status = TaskStatus::Cancelled},
       {"PERCENT-COMPLETE:40", "STATUS:CANCELLED"}},
      {"a rule that cannot be read completes plainly",
       {"DUE;VALUE=DATE:20240509", "RRULE:FREQ=SOMETIMES"},
       {.status = TaskStatus::Completed},
       {"DUE;VALUE=DATE:20240509", "RRULE:FREQ=SOMETIMES", "STATUS:COMPLETED", completed, "PERCENT-COMPLETE:100"}},
      {"a rule without any date completes plainly",
       {"RRULE:FREQ=DAILY"},
       {.status = TaskStatus::Completed},
       {"RRULE:FREQ=DAILY", "STATUS:COMPLETED", completed, "PERCENT-COMPLETE:100"}},
  });
}

// Runs even with an empty patch, so every edit keeps DTSTART no later than DUE. A whole-day due
// turns DTSTART into a date and clamps it, so 20240512T090000Z becomes 20240510. A date-time due
// turns a whole-day start into Berlin midnight in UTC. A later start takes the due instant in UTC:
// 11:00 Berlin gives 09:00Z. A start that already fits keeps its exact text, parameters included.
TEST_F(TaskEditTest, StartNeverAfterDue) {
  check_edits({
      {"whole-day due makes the start a whole day and clamps it",
       {"DUE;VALUE=DATE:20240510", "DTSTART:20240512T090000Z"},
       {},
       {"DUE;VALUE=DATE:20240510", "DTSTART;VALUE=DATE:20240510"}},
      {"date-time due turns a whole-day start into local midnight",
       {"DUE:20240510T090000Z", "DTSTART;VALUE=DATE:20240501"},
       {},
       {"DUE:20240510T090000Z", "DTSTART:20240430T220000Z"}},
      {"a later start takes the due value",
       {"DUE;TZID=Europe/Berlin:20240510T110000", "DTSTART:20240511T090000Z"},
       {},
       {"DUE;TZID=Europe/Berlin:20240510T110000", "DTSTART:20240510T090000Z"}},
      {"a fitting start is not rewritten",
       {"DUE:20240510T090000Z", "DTSTART;TZID=Europe/Berlin;X-A=1:20240501T090000"},
       {},
       {"DUE:20240510T090000Z", "DTSTART;TZID=Europe/Berlin;X-A=1:20240501T090000"}},
      {"the new due date pulls the start back",
       {"DTSTART;VALUE=DATE:20240520"},
       {.due = set("2024-05-15")},
       {"DTSTART;VALUE=DATE:20240515", "DUE;VALUE=DATE:20240515"}},
  });
}

// Each row also checks the returned next date: a plain date for whole-day values, and ISO UTC with
// Z for date-times.
TEST_F(TaskEditTest, CompletingARepeatingTaskMovesItOn) {
  struct Case {
    const char* name;
    std::vector<std::string> before;
    TaskStatus status;
    std::vector<std::string> after;
    const char* moved_to;
  };
  // Worked rows. Due 05-06, done 05-09: DUE becomes today, and DTSTART shifts by the same 3 days,
  // 05-05 to 05-08. Zoned due at 09:00 Berlin becomes 05-10T07:00Z: TZID is dropped, other
  // parameters stay. From completion every 3 days: 05-09+3 = 05-12. Every 2 weeks: 05-09+14 =
  // 05-23 at the due time. DTSTART keeps its 2-day lead. Monday weekly: one week after Thursday
  // 05-09 is 05-16, and the first Monday from there is 05-20. Completing reopens the task as
  // NEEDS-ACTION, and PERCENT-COMPLETE and COMPLETED are removed.
  const Case cases[] = {
      {"daily, three days overdue: due today, start moved by as many days",
       {"DTSTART;VALUE=DATE:20240505", "DUE;VALUE=DATE:20240506", "RRULE:FREQ=DAILY", "STATUS:IN-PROCESS",
        "PERCENT-COMPLETE:50"},
       TaskStatus::Completed,
       {"DTSTART;VALUE=DATE:20240508", "DUE;VALUE=DATE:20240509", "RRULE:FREQ=DAILY", "STATUS:NEEDS-ACTION"},
       "2024-05-09"},
      {"daily, due today: tomorrow",
       {"DUE;VALUE=DATE:20240509", "RRULE:FREQ=DAILY"},
       TaskStatus::Completed,
       {"DUE;VALUE=DATE:20240510", "RRULE:FREQ=DAILY", "STATUS:NEEDS-ACTION"},
       "2024-05-10"},
      {"cancelled moves on the same way",
       {"DUE;VALUE=DATE:20240509", "RRULE:FREQ=DAILY", "COMPLETED:20240101T000000Z"},
       TaskStatus::Cancelled,
       {"DUE;VALUE=DATE:20240510", "RRULE:FREQ=DAILY", "STATUS:NEEDS-ACTION"},
       "2024-05-10"},
      {"zoned due keeps its own parameters, not TZID",
       {"DUE;TZID=Europe/Berlin;X-KEEP=1:20240509T090000", "RRULE:FREQ=DAILY"},
       TaskStatus::Completed,
       {"DUE;X-KEEP=1:20240510T070000Z", "RRULE:FREQ=DAILY", "STATUS:NEEDS-ACTION"},
       "2024-05-10T07:00:00Z"},
      {"from completion, due tomorrow: stays on tomorrow and reopens",
       {"DUE;VALUE=DATE:20240510", "RRULE:FREQ=DAILY", "X-QUORVEL-REPEAT-FROM:COMPLETION"},
       TaskStatus::Completed,
       {"DUE;VALUE=DATE:20240510", "RRULE:FREQ=DAILY", "X-QUORVEL-REPEAT-FROM:COMPLETION", "STATUS:NEEDS-ACTION"},
       "2024-05-10"},
      {"every 3 days from completion: three days after today",
       {"DUE;VALUE=DATE:20240501", "RRULE:FREQ=DAILY;INTERVAL=3", "X-QUORVEL-REPEAT-FROM:COMPLETION"},
       TaskStatus::Completed,
       {"DUE;VALUE=DATE:20240512", "RRULE:FREQ=DAILY;INTERVAL=3", "X-QUORVEL-REPEAT-FROM:COMPLETION",
        "STATUS:NEEDS-ACTION"},
       "2024-05-12"},
      {"every 2 weeks from completion: two weeks after the completion day",
       {"DTSTART:20240429T070000Z", "DUE:20240501T070000Z", "RRULE:FREQ=WEEKLY;INTERVAL=2",
        "X-QUORVEL-REPEAT-FROM:COMPLETION"},
       TaskStatus::Completed,
       {"DTSTART:20240521T070000Z", "DUE:20240523T070000Z", "RRULE:FREQ=WEEKLY;INTERVAL=2",
        "X-QUORVEL-REPEAT-FROM:COMPLETION", "STATUS:NEEDS-ACTION"},
       "2024-05-23T07:00:00Z"},
      {"weekly on Monday from completion, done on the Thursday before: the Monday after",
       {"DUE;VALUE=DATE:20240513", "RRULE:FREQ=WEEKLY;BYDAY=MO;FROM=COMPLETION"},
       TaskStatus::Completed,
       {"DUE;VALUE=DATE:20240520", "RRULE:FREQ=WEEKLY;BYDAY=MO;FROM=COMPLETION", "STATUS:NEEDS-ACTION"},
       "2024-05-20"},
      {"COUNT counts down",
       {"DUE;VALUE=DATE:20240509", "RRULE;X-R=1:FREQ=DAILY;COUNT=3"},
       TaskStatus::Completed,
       {"DUE;VALUE=DATE:20240510", "RRULE;X-R=1:FREQ=DAILY;COUNT=2", "STATUS:NEEDS-ACTION"},
       "2024-05-10"},
      {"COUNT with the own part in the rule keeps that part",
       {"DUE;VALUE=DATE:20240509", "RRULE:FREQ=DAILY;COUNT=3;FROM=COMPLETION"},
       TaskStatus::Completed,
       {"DUE;VALUE=DATE:20240510", "RRULE:FREQ=DAILY;COUNT=2;FROM=COMPLETION", "STATUS:NEEDS-ACTION"},
       "2024-05-10"},
      {"the start date is the anchor without a due date",
       {"DTSTART;VALUE=DATE:20240508", "RRULE:FREQ=DAILY"},
       TaskStatus::Completed,
       {"DTSTART;VALUE=DATE:20240509", "RRULE:FREQ=DAILY", "STATUS:NEEDS-ACTION"},
       "2024-05-09"},
  };
  // Here moved_to must be present and equal to the row's text, unlike check_edits, which requires
  // nullopt.
  for (const Case& c : cases) {
    std::optional<std::string> moved;
    EXPECT_EQ(joined(edited(c.before, TaskPatch{.status = c.status}, &moved)), joined(c.after)) << c.name;
    EXPECT_EQ(moved, std::optional<std::string>(c.moved_to)) << c.name;
  }
}

// A series with no next occurrence completes plainly and keeps DUE and RRULE unchanged. With
// COUNT=3 and due 05-06, the occurrences 05-06, 05-07 and 05-08 use up the count before today. A
// Cancelled status on a passed UNTIL writes neither COMPLETED nor a percentage.
TEST_F(TaskEditTest, UsedUpSeriesCompletesPlainly) {
  const std::string completed = std::string("COMPLETED:") + kStamp;
  check_edits({
      {"COUNT=1",
       {"DUE;VALUE=DATE:20240509", "RRULE:FREQ=DAILY;COUNT=1"},
       {.status = TaskStatus::Completed},
       {"DUE;VALUE=DATE:20240509", "RRULE:FREQ=DAILY;COUNT=1", "STATUS:COMPLETED", completed, "PERCENT-COMPLETE:100"}},
      {"COUNT=3 three days overdue: the skipped days use up the count",
       {"DUE;VALUE=DATE:20240506", "RRULE:FREQ=DAILY;COUNT=3"},
       {.status = TaskStatus::Completed},
       {"DUE;VALUE=DATE:20240506", "RRULE:FREQ=DAILY;COUNT=3", "STATUS:COMPLETED", completed, "PERCENT-COMPLETE:100"}},
      {"UNTIL passed",
       {"DUE;VALUE=DATE:20240509", "RRULE:FREQ=DAILY;UNTIL=20240509"},
       {.status = TaskStatus::Cancelled},
       {"DUE;VALUE=DATE:20240509", "RRULE:FREQ=DAILY;UNTIL=20240509", "STATUS:CANCELLED"}},
  });
}

// The same component is completed on three successive days, each time at 10:00 UTC.
TEST_F(TaskEditTest, CountRunsDownToTheEndOfTheSeries) {
  Component todo = todo_of({"SUMMARY:x", "DUE;VALUE=DATE:20240509", "RRULE:FREQ=DAILY;COUNT=3"});
  const char* expected_rules[] = {"RRULE:FREQ=DAILY;COUNT=2", "RRULE:FREQ=DAILY;COUNT=1"};
  const char* expected_due[] = {"2024-05-10", "2024-05-11"};
  // Each advance lowers COUNT by one and reopens the task. After two advances COUNT is 1, so the
  // series is on its last occurrence.
  for (int day = 0; day < 2; ++day) {
    Result<std::optional<std::string>> moved =
        apply_task_patch(todo, TaskPatch{.status = TaskStatus::Completed}, instant_at(2024, 5, 9 + day, 10));
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(*moved, std::optional<std::string>(expected_due[day]));
    EXPECT_EQ(line_of(todo, "RRULE"), expected_rules[day]);
    EXPECT_EQ(line_of(todo, "STATUS"), "STATUS:NEEDS-ACTION");
  }
  // The third completion finds no further date, so it returns nullopt, stamps COMPLETED with that
  // day's instant, and leaves DUE at 05-11.
  Result<std::optional<std::string>> last =
      apply_task_patch(todo, TaskPatch{.status = TaskStatus::Completed}, instant_at(2024, 5, 11, 10));
  ASSERT_TRUE(last.ok());
  EXPECT_EQ(*last, std::nullopt);
  EXPECT_EQ(line_of(todo, "STATUS"), "STATUS:COMPLETED");
  EXPECT_EQ(line_of(todo, "COMPLETED"), "COMPLETED:20240511T100000Z");
  EXPECT_EQ(line_of(todo, "DUE"), "DUE;VALUE=DATE:20240511");
}

// A rule from another client whose next date the search cannot reach within its allowance: the
// task stays exactly as it was and open, and the error says why; a far start alone moves on.
TEST_F(TaskEditTest, ARuleWhoseNextDateCannotBeFoundLeavesTheTaskOpen) {
  // A daily rule limited to Mondays, starting at year 1, with a huge COUNT: the next-date search
  // gives up within its allowance.
  const std::vector<std::string> stuck = {"SUMMARY:x", "DUE;VALUE=DATE:00010101", "STATUS:IN-PROCESS",
                                          "RRULE:FREQ=DAILY;BYDAY=MO;COUNT=2000000000"};
  for (TaskStatus status : {TaskStatus::Completed, TaskStatus::Cancelled}) {
    Component todo = todo_of(stuck);
    const Component before = todo;
    Result<std::optional<std::string>> moved =
        apply_task_patch(todo, TaskPatch{.summary = "y", .status = status}, kNow);
    // Both Completed and Cancelled fail with the no-next-date error. The summary change in the
    // same patch is rolled back along with everything else.
    EXPECT_EQ(failure_of(moved), CoreError::invalid(std::string(kNoNextDateMessage)));
    EXPECT_EQ(todo, before);
  }

  std::optional<std::string> moved;
  // Without BYDAY the search reaches today. COUNT drops by 2000000000 - 1999260986 = 739014, the
  // number of days from 0001-01-01 to 2024-05-09, one for each occurrence skipped.
  EXPECT_EQ(joined(edited({"DUE;VALUE=DATE:00010101", "RRULE:FREQ=DAILY;COUNT=2000000000"},
                          {.status = TaskStatus::Completed}, &moved)),
            joined({"DUE;VALUE=DATE:20240509", "RRULE:FREQ=DAILY;COUNT=1999260986", "STATUS:NEEDS-ACTION"}));
  EXPECT_EQ(moved, std::optional<std::string>("2024-05-09"));
}

// A text the reader would refuse once written (a content line over 1 MiB) fails the edit, and the
// task stays as it was: a stored task can always be read again.
TEST_F(TaskEditTest, TextsTooLongForATaskAreRefusedBeforeAnyChange) {
  // room is the number of value bytes that fit after "DESCRIPTION:" within the line limit; the
  // messages give that limit as 1048576 bytes.
  const std::size_t room = kIcalMaxLineBytes - std::string("DESCRIPTION:").size();
  struct Case {
    const char* name;
    TaskPatch patch;
    std::string expected;  // empty: the edit is made
  };
  // Escaping counts toward the limit: room/2+1 commas each become "\," (two bytes), which gives at
  // least room+1 bytes. A title of kIcalMaxLineBytes bytes overflows once "SUMMARY:" is added.
  const std::vector<Case> cases = {
      {"notes filling the line", {.description = Patch<std::string>::set(std::string(room, 'n'))}, ""},
      {"notes a byte longer",
       {.description = Patch<std::string>::set(std::string(room + 1, 'n'))},
       "The task's DESCRIPTION is longer than 1048576 bytes, more than a task can hold"},
      {"notes growing past it when escaped",
       {.description = Patch<std::string>::set(std::string(room / 2 + 1, ','))},
       "The task's DESCRIPTION is longer than 1048576 bytes, more than a task can hold"},
      {"a title",
       {.summary = std::string(kIcalMaxLineBytes, 's')},
       "The task's SUMMARY is longer than 1048576 bytes, more than a task can hold"},
  };
  for (const Case& c : cases) {
    Component todo = todo_of({"SUMMARY:x", "DESCRIPTION:old"});
    const Component before = todo;
    Result<std::optional<std::string>> result = apply_task_patch(todo, c.patch, kNow);
    if (c.expected.empty()) {
      EXPECT_TRUE(result.ok()) << c.name;
      // A value of exactly room bytes is accepted, and the written line is then exactly the limit
      // long.
      EXPECT_EQ(line_of(todo, "DESCRIPTION").size(), kIcalMaxLineBytes) << c.name;
    } else {
      EXPECT_EQ(failure_of(result), CoreError::invalid(c.expected)) << c.name;
      EXPECT_EQ(todo, before) << c.name;
    }
  }
}

// Moving a repeating task on clears the planned start and the snooze and keeps the planned
// duration. Absolute alarm triggers shift by the same amount as the due date: 05-06 to 05-09 is 3
// days, so 05-06T07:00Z becomes 05-09T07:00Z. A relative trigger is left as it is.
TEST_F(TaskEditTest, AdvanceClearsPlanAndSnoozeAndMovesFixedAlarms) {
  Component todo = todo_of({"DUE;VALUE=DATE:20240506", "RRULE:FREQ=DAILY", "X-QUORVEL-PLANNED:20240506T070000Z",
                            "X-QUORVEL-SNOOZED-UNTIL:20240506T080000Z", "X-QUORVEL-PLANNED-DURATION:PT30M",
                            "BEGIN:VALARM", "ACTION:DISPLAY", "TRIGGER;VALUE=DATE-TIME:20240506T070000Z", "END:VALARM",
                            "BEGIN:VALARM", "ACTION:DISPLAY", "TRIGGER;RELATED=END:-PT15M", "END:VALARM"});
  Result<std::optional<std::string>> moved = apply_task_patch(todo, TaskPatch{.status = TaskStatus::Completed}, kNow);
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(*moved, std::optional<std::string>("2024-05-09"));
  EXPECT_EQ(joined(property_lines(todo)), joined({"DUE;VALUE=DATE:20240509", "RRULE:FREQ=DAILY",
                                                  "X-QUORVEL-PLANNED-DURATION:PT30M", "STATUS:NEEDS-ACTION"}));
  ASSERT_EQ(todo.components.size(), 2u);
  EXPECT_EQ(line_of(todo.components[0], "TRIGGER"), "TRIGGER;VALUE=DATE-TIME:20240509T070000Z");
  EXPECT_EQ(line_of(todo.components[1], "TRIGGER"), "TRIGGER;RELATED=END:-PT15M");
}

// Each failing patch is applied to the same parsed calendar in turn. The written text must match
// the first write byte for byte, so no partial change may survive any failure.
TEST_F(TaskEditTest, FailedPatchLeavesTheStoredTextByteIdentical) {
  const std::string stored = read_test_file("task-full.ics");
  Result<Component> calendar = parse_ical(stored);
  ASSERT_TRUE(calendar.ok());
  const std::string written_before = write_ical(*calendar);
  // Random generation reports failure, so any patch that needs a new alarm UID fails.
  ScopedRandom broken([](std::uint8_t*, std::size_t) { return false; });

  // Some rows fail only after earlier fields (title, notes, categories, reminders) would already
  // have been applied, so the check covers rollback and not just validation order.
  const TaskPatch failing[] = {
      // Earlier steps change the title and notes before the date fails.
      {.summary = "Changed", .description = set("new"), .due = set("2024-02-30")},
      {.categories = std::vector<std::string>{"z"}, .planned = set("2024-05-01")},
      {.reminders = std::vector<Reminder>{}, .snoozed_until = set("later")},
      {.summary = "Changed", .rrule = set("FREQ=DAILY\r\nSTATUS:CANCELLED")},
      // A new alarm needs a UID, and the random source is broken.
      {.summary = "Changed", .reminders = std::vector<Reminder>{Reminder::relative(-60, Related::Start)}},
      {.status = TaskStatus::Completed, .start = set("never")},
  };
  for (const TaskPatch& patch : failing) {
    // The VTODO is located again on each pass, through find_vtodo, by index into the calendar's
    // components.
    Component& todo = calendar->components[*find_vtodo(*calendar)];
    EXPECT_FALSE(apply_task_patch(todo, patch, kNow).ok());
    EXPECT_EQ(write_ical(*calendar), written_before);
  }
}

TEST_F(TaskEditTest, NewTaskCalendar) {
  ScopedRandom fixed([](std::uint8_t* out, std::size_t n) {
    std::fill(out, out + n, 0xAB);
    return true;
  });
  // A minimal task gets, in order, UID, the three kNow stamps, the trimmed SUMMARY, and
  // STATUS:NEEDS-ACTION, all in CRLF-terminated lines.
  Result<std::string> plain = new_task_calendar("UID-1", NewTask{.summary = "  Buy milk "}, kNow);
  ASSERT_TRUE(plain.ok()) << plain.error();
  EXPECT_EQ(*plain,
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quorvel//Quorvel//EN\r\nBEGIN:VTODO\r\nUID:UID-1\r\n"
            "DTSTAMP:20240509T100000Z\r\nCREATED:20240509T100000Z\r\nLAST-MODIFIED:20240509T100000Z\r\n"
            "SUMMARY:Buy milk\r\nSTATUS:NEEDS-ACTION\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");

  // The start 2024-05-12T09:00 is after the whole-day due 2024-05-10, so it is clamped to
  // DTSTART;VALUE=DATE:20240510. The blank category is dropped, FROM=COMPLETION is split out of
  // the rule, and the -900 s reminder becomes a -PT15M alarm relative to the end.
  NewTask full{.summary = "Pay rent, now",
               .description = "Bank\ntransfer",
               .priority = 1,
               .due = "2024-05-10",
               .start = "2024-05-12T09:00",
               .categories = {"Home", " "},
               .parent_uid = "P-1",
               .rrule = "FREQ=MONTHLY;FROM=COMPLETION",
               .sort_order = 42,
               .reminders = {Reminder::relative(-900, Related::Due)}};
  Result<std::string> text = new_task_calendar("UID-2", full, kNow);
  ASSERT_TRUE(text.ok()) << text.error();
  // Optional properties follow STATUS in a fixed order, with dates and the rule after the sort
  // order and alarms last.
  EXPECT_EQ(*text,
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quorvel//Quorvel//EN\r\nBEGIN:VTODO\r\nUID:UID-2\r\n"
            "DTSTAMP:20240509T100000Z\r\nCREATED:20240509T100000Z\r\nLAST-MODIFIED:20240509T100000Z\r\n"
            "SUMMARY:Pay rent\\, now\r\nSTATUS:NEEDS-ACTION\r\nDESCRIPTION:Bank\\ntransfer\r\nPRIORITY:1\r\n"
            "CATEGORIES:Home\r\nRELATED-TO;RELTYPE=PARENT:P-1\r\nX-APPLE-SORT-ORDER:42\r\n"
            "DUE;VALUE=DATE:20240510\r\nDTSTART;VALUE=DATE:20240510\r\nRRULE:FREQ=MONTHLY\r\n"
            "X-QUORVEL-REPEAT-FROM:COMPLETION\r\nBEGIN:VALARM\r\nUID:ABABABAB-ABAB-4BAB-ABAB-ABABABABABAB\r\n"
            "ACTION:DISPLAY\r\nDESCRIPTION:Pay rent\\, now\r\nTRIGGER;RELATED=END:-PT15M\r\nEND:VALARM\r\n"
            "END:VTODO\r\nEND:VCALENDAR\r\n");

  // new_task_calendar gives the same invalid-date message as a patch does.
  const CoreError bad_date = failure_of(new_task_calendar("UID-3", NewTask{.summary = "x", .due = "2024-02-30"}, kNow));
  EXPECT_EQ(core_error_message(bad_date), "invalid date '2024-02-30'");
  // A rule with an inner line break is refused even when the task has no summary.
  const CoreError bad_rule = failure_of(new_task_calendar("UID-4", NewTask{.rrule = "FREQ=DAILY\nX:1"}, kNow));
  EXPECT_EQ(bad_rule.kind, CoreError::Kind::Invalid);
  // A UID containing CR/LF is refused as Invalid rather than written into the calendar text.
  const CoreError bad_uid = failure_of(new_task_calendar("UID\r\nX-EVIL:1", NewTask{.summary = "x"}, kNow));
  EXPECT_EQ(bad_uid.kind, CoreError::Kind::Invalid);
}
