/*
 * Tests reading a Task from the text of a calendar entry with task_from_entry, writing it as JSON
 * with task_to_json, and comparing tasks with same_task_content. Most cases wrap a few VTODO
 * content lines in one calendar with calendar_text and read it at a fixed path. They then compare
 * a single key of the task's JSON as compact text, so each case pins down how one property is
 * read, trimmed, unescaped, clamped or dropped. Tests that involve floating times or date-only
 * values first set the local zone to Europe/Berlin with ScopedLocalZone, since the conversion to
 * UTC depends on that zone.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/clock.hpp"
#include "json/json_strict.hpp"
#include "model/model_json.hpp"
#include "model/task.hpp"
#include "model_test_support.hpp"
#include "result_checks.hpp"

using namespace tasks_core;
using namespace tasks_core::testing;

namespace {

// On a failed read this records the failure and returns a default Task, so the remaining cases
// still run. The final false leaves pending unset; the master-task test passes true and sees
// pending true.
Task task_of(const std::vector<std::string>& lines) {
  Result<Task> task = task_from_entry("/cal/home/a.ics", "/cal/home/", calendar_text(lines), false);
  if (!task.ok()) {
    ADD_FAILURE() << core_error_message(task.error());
    return Task{};
  }
  return *task;
}

// One key of the task's JSON, as compact JSON text.
std::string field_json(const std::vector<std::string>& lines, const char* key) {
  // at() throws for a key the JSON lacks, so a missing key fails the case instead of comparing as
  // null.
  return to_json_text(task_to_json(task_of(lines)).at(key));
}

// json is the expected compact JSON text: strings carry their quotes, and a missing value reads
// "null".
struct FieldCase {
  std::vector<std::string> lines;
  const char* key;
  const char* json;
};

void check_fields(const std::vector<FieldCase>& cases) {
  for (const FieldCase& c : cases) {
    std::string context;
    // The lines are joined with " | " so a failure message names the input that produced it.
    for (const std::string& line : c.lines) context += line + " | ";
    EXPECT_EQ(field_json(c.lines, c.key), c.json) << c.key << " of " << context;
  }
}

}  // namespace

// With no STATUS, COMPLETED implies completed. An explicit STATUS overrides that for both status
// and the completed flag, while completedAt is still reported. Cancelled counts as completed.
// Values are trimmed and case-insensitive. An unknown value (DONE) or an empty first STATUS falls
// back to needs-action even when COMPLETED or a later STATUS line is present.
TEST(TaskFromEntryTest, StatusAndCompletion) {
  check_fields({
      {{}, "status", "\"needs-action\""},
      {{}, "completed", "false"},
      {{"COMPLETED:20240101T100000Z"}, "status", "\"completed\""},
      {{"COMPLETED:20240101T100000Z"}, "completed", "true"},
      {{"COMPLETED:20240101T100000Z"}, "completedAt", "\"2024-01-01T10:00:00Z\""},
      {{"STATUS:cancelled"}, "status", "\"cancelled\""},
      {{"STATUS:cancelled"}, "completed", "true"},
      {{"STATUS:NEEDS-ACTION", "COMPLETED:20240101T100000Z"}, "status", "\"needs-action\""},
      {{"STATUS:NEEDS-ACTION", "COMPLETED:20240101T100000Z"}, "completed", "false"},
      {{"STATUS:NEEDS-ACTION", "COMPLETED:20240101T100000Z"}, "completedAt", "\"2024-01-01T10:00:00Z\""},
      {{"STATUS: in-process "}, "status", "\"in-process\""},
      {{"STATUS:DONE", "COMPLETED:20240101T100000Z"}, "status", "\"needs-action\""},
      {{"STATUS:", "STATUS:COMPLETED"}, "status", "\"needs-action\""},
  });
}

// Priority 10 to 255 clamps to 9; 12 gives 9. Anything outside u8, not numeric or with more than
// one sign gives 0, and the first PRIORITY line decides. The parent is the first RELATED-TO whose
// RELTYPE is missing, bare or PARENT in any case, unescaped and trimmed; an empty one still wins
// and gives null. The sort order reads a trimmed i64 with one optional sign and is otherwise null.
TEST(TaskFromEntryTest, PriorityParentAndSortOrder) {
  check_fields({
      {{"PRIORITY:12"}, "priority", "9"},
      {{"PRIORITY:+3"}, "priority", "3"},
      {{"PRIORITY: 5 "}, "priority", "5"},
      {{"PRIORITY:255"}, "priority", "9"},
      {{"PRIORITY:-1"}, "priority", "0"},
      {{"PRIORITY:300"}, "priority", "0"},
      {{"PRIORITY:high"}, "priority", "0"},
      {{"PRIORITY:"}, "priority", "0"},
      {{"PRIORITY:+"}, "priority", "0"},
      {{"PRIORITY:++3"}, "priority", "0"},
      {{"PRIORITY:99999999999999999999999"}, "priority", "0"},
      {{"PRIORITY:x", "PRIORITY:4"}, "priority", "0"},
      {{"RELATED-TO;RELTYPE=CHILD:A", "RELATED-TO:B"}, "parentUid", "\"B\""},
      {{"RELATED-TO;RELTYPE=PARENT:", "RELATED-TO:B"}, "parentUid", "null"},
      {{"RELATED-TO;RELTYPE=parent: X\\,Y "}, "parentUid", "\"X,Y\""},
      {{"RELATED-TO;RELTYPE:C"}, "parentUid", "\"C\""},
      {{"RELATED-TO;X-A=1:D"}, "parentUid", "\"D\""},
      {{"RELATED-TO;RELTYPE=SIBLING:A"}, "parentUid", "null"},
      {{"X-APPLE-SORT-ORDER:-5"}, "sortOrder", "-5"},
      {{"X-APPLE-SORT-ORDER: +7 "}, "sortOrder", "7"},
      {{"X-APPLE-SORT-ORDER:-9223372036854775808"}, "sortOrder", "-9223372036854775808"},
      {{"X-APPLE-SORT-ORDER:9223372036854775808"}, "sortOrder", "null"},
      {{"X-APPLE-SORT-ORDER:5.0"}, "sortOrder", "null"},
      {{"X-APPLE-SORT-ORDER:+-5"}, "sortOrder", "null"},
      {{"X-APPLE-SORT-ORDER:-"}, "sortOrder", "null"},
  });
}

// A repeat-from of completion appends ";FROM=COMPLETION" to the rule unless the rule already has a
// from part in any case. Without an RRULE it is dropped. An empty RRULE stays "" rather than null.
// PT45M gives 45 planned minutes, while PT0M gives null. Summary and description are unescaped but
// not trimmed, and the first SUMMARY wins. Categories split on unescaped commas, are trimmed and
// lose empty items, and all CATEGORIES lines are joined with duplicates kept.
TEST(TaskFromEntryTest, RuleDurationAndTexts) {
  check_fields({
      {{"RRULE:FREQ=DAILY", "X-QUORVEL-REPEAT-FROM:completion"}, "rrule", "\"FREQ=DAILY;FROM=COMPLETION\""},
      {{"RRULE:FREQ=DAILY;from=completion", "X-QUORVEL-REPEAT-FROM:COMPLETION"},
       "rrule",
       "\"FREQ=DAILY;from=completion\""},
      {{"RRULE: FREQ=WEEKLY "}, "rrule", "\"FREQ=WEEKLY\""},
      {{"RRULE:"}, "rrule", "\"\""},
      {{"X-QUORVEL-REPEAT-FROM:COMPLETION"}, "rrule", "null"},
      {{"X-QUORVEL-PLANNED-DURATION:PT45M"}, "plannedMinutes", "45"},
      {{"X-QUORVEL-PLANNED-DURATION:PT0M"}, "plannedMinutes", "null"},
      {{"SUMMARY:a\\, b"}, "summary", "\"a, b\""},
      {{"SUMMARY:  spaced  "}, "summary", "\"  spaced  \""},
      {{"SUMMARY:first", "SUMMARY:second"}, "summary", "\"first\""},
      {{"DESCRIPTION:one\\ntwo"}, "description", "\"one\\ntwo\""},
      {{"UID:abc\\;def"}, "uid", "\"abc;def\""},
      {{"CATEGORIES:Home\\,Garden, Work ,,Errands", "CATEGORIES:Work"},
       "categories",
       "[\"Home,Garden\",\"Work\",\"Errands\",\"Work\"]"},
  });
}

// In Berlin's winter offset (+1), 09:00 with TZID becomes 08:00Z. A floating DUE keeps its
// floating form, but a floating planned time is converted through the local zone. A date-only
// planned value becomes local midnight, 2024-03-14T23:00:00Z. An unreadable first DUE gives null,
// and the later DUE is not used.
TEST(TaskFromEntryTest, DatesAndInstants) {
  ScopedLocalZone zone("Europe/Berlin");
  check_fields({
      {{"DUE;TZID=Europe/Berlin:20240315T090000"}, "due", "\"2024-03-15T08:00:00Z\""},
      {{"DUE;VALUE=DATE:20240315"}, "due", "\"2024-03-15\""},
      {{"DUE:20240315T090000"}, "due", "\"2024-03-15T09:00:00\""},
      {{"DUE:garbage", "DUE:20240315"}, "due", "null"},
      {{"DTSTART:20240315T090000Z"}, "start", "\"2024-03-15T09:00:00Z\""},
      {{"CREATED:20240101T080000Z"}, "created", "\"2024-01-01T08:00:00Z\""},
      {{"LAST-MODIFIED:20240102T080000Z"}, "modified", "\"2024-01-02T08:00:00Z\""},
      {{"X-QUORVEL-PLANNED;VALUE=DATE:20240315"}, "planned", "\"2024-03-14T23:00:00Z\""},
      {{"X-QUORVEL-PLANNED:20240315T090000"}, "planned", "\"2024-03-15T08:00:00Z\""},
      {{"X-QUORVEL-SNOOZED-UNTIL:20240315T090000Z"}, "snoozedUntil", "\"2024-03-15T09:00:00Z\""},
      {{"X-QUORVEL-SNOOZED-UNTIL:soon"}, "snoozedUntil", "null"},
  });
}

// Only DISPLAY alarms become reminders; the EMAIL alarm is skipped and the order is kept. A
// trigger without RELATED is tied to the start, and RELATED=END to the due date. -P1D is -86400
// seconds.
TEST(TaskFromEntryTest, RemindersFromAlarmsInOrder) {
  const Task task = task_of({"SUMMARY:x", "BEGIN:VALARM", "ACTION:EMAIL", "TRIGGER:-PT1H", "END:VALARM", "BEGIN:VALARM",
                             "ACTION:DISPLAY", "TRIGGER:PT0S", "END:VALARM", "BEGIN:VALARM", "ACTION:DISPLAY",
                             "TRIGGER;RELATED=END:-P1D", "END:VALARM"});
  const std::vector<Reminder> expected = {Reminder::relative(0, Related::Start),
                                          Reminder::relative(-86400, Related::Due)};
  EXPECT_EQ(task.reminders, expected);
}

// Both VTODOs share a UID; the one without RECURRENCE-ID is taken as the master even though it
// comes second. id, list_id and pending come from the arguments.
TEST(TaskFromEntryTest, PicksTheMasterTaskAndReportsUnreadableObjects) {
  const std::string two =
      "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:x\r\nRECURRENCE-ID:20240105T100000Z\r\n"
      "SUMMARY:instance\r\nEND:VTODO\r\nBEGIN:VTODO\r\nUID:x\r\nSUMMARY:master\r\n"
      "END:VTODO\r\nEND:VCALENDAR\r\n";
  Result<Task> task = task_from_entry("/a.ics", "/l/", two, true);
  ASSERT_TRUE(task.ok());
  EXPECT_EQ(task->summary, "master");
  EXPECT_EQ(task->id, "/a.ics");
  EXPECT_EQ(task->list_id, "/l/");
  EXPECT_TRUE(task->pending);

  // A calendar with only a VEVENT is readable but has no task; an END without its BEGIN is
  // unreadable ical. Both come back as Model errors with different kinds.
  const CoreError no_task = failure_of(task_from_entry(
      "/a.ics", "/l/", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:e\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n", false));
  EXPECT_EQ(no_task.kind, CoreError::Kind::Model);
  EXPECT_EQ(no_task.model.kind, ModelError::Kind::NoTask);

  const CoreError bad = failure_of(task_from_entry("/a.ics", "/l/", "BEGIN:VCALENDAR\r\nEND:VTODO\r\n", false));
  EXPECT_EQ(bad.kind, CoreError::Kind::Model);
  EXPECT_EQ(bad.model.kind, ModelError::Kind::InvalidIcal);
}

// The zone is fixed because the golden JSON holds times converted through the local zone.
TEST(TaskJsonTest, FullTaskMatchesGoldenText) {
  ScopedLocalZone zone("Europe/Berlin");
  Result<Task> task = task_from_entry("/dav.php/calendars/alice/home/6C2A.ics", "/dav.php/calendars/alice/home/",
                                      read_test_file("task-full.ics"), true);
  ASSERT_TRUE(task.ok()) << core_error_message(task.error());
  EXPECT_EQ(to_json_text(task_to_json(*task)), read_test_file("task-full.json"));
}

// Writing into an object that already holds "left" replaces its contents. Every key is written in
// a fixed order, with null for absent values and [] for empty lists.
TEST(TaskJsonTest, EmptyTaskWritesEveryKeyWithNulls) {
  Task task;
  task.id = "a.ics";
  task.list_id = "l";
  nlohmann::ordered_json out = {{"left", "over"}};
  task_to_json(task, out);
  EXPECT_EQ(to_json_text(out),
            R"({"id":"a.ics","uid":"","listId":"l","summary":"","description":"","status":"needs-action",)"
            R"("completed":false,"completedAt":null,"priority":0,"due":null,"start":null,"categories":[],)"
            R"("parentUid":null,"rrule":null,"created":null,"modified":null,"sortOrder":null,"reminders":[],)"
            R"("planned":null,"plannedMinutes":null,"snoozedUntil":null,"pending":false})");
}

// Changes to identity, timestamps, sort order or pending leave two tasks the same. Any edit to
// user content counts, even one trailing space. Order matters for categories and reminders. The
// swaps expect the golden file to hold at least two categories and two reminders.
TEST(SameTaskContentTest, ComparesOnlyWhatTheUserEdits) {
  ScopedLocalZone zone("Europe/Berlin");
  Result<Task> loaded = task_from_entry("/a.ics", "/l/", read_test_file("task-full.ics"), false);
  ASSERT_TRUE(loaded.ok());
  const Task base = *loaded;

  const std::vector<std::pair<const char*, std::function<void(Task&)>>> ignored = {
      {"id", [](Task& t) { t.id = "/b.ics"; }},
      {"uid", [](Task& t) { t.uid = "other"; }},
      {"listId", [](Task& t) { t.list_id = "/m/"; }},
      {"completedAt", [](Task& t) { t.completed_at.reset(); }},
      {"created", [](Task& t) { t.created = "2020-01-01T00:00:00Z"; }},
      {"modified", [](Task& t) { t.modified.reset(); }},
      {"sortOrder", [](Task& t) { t.sort_order = 7; }},
      {"pending", [](Task& t) { t.pending = true; }},
  };
  for (const auto& [name, change] : ignored) {
    Task other = base;
    change(other);
    EXPECT_TRUE(same_task_content(base, other)) << name;
  }

  const std::vector<std::pair<const char*, std::function<void(Task&)>>> compared = {
      {"summary", [](Task& t) { t.summary += " "; }},
      {"description", [](Task& t) { t.description.clear(); }},
      {"status", [](Task& t) { t.status = TaskStatus::Cancelled; }},
      {"completed", [](Task& t) { t.completed = false; }},
      {"priority", [](Task& t) { t.priority = 2; }},
      {"due", [](Task& t) { t.due.reset(); }},
      {"start", [](Task& t) { t.start = "2024-04-29"; }},
      {"categories", [](Task& t) { std::swap(t.categories[0], t.categories[1]); }},
      {"parentUid", [](Task& t) { t.parent_uid.reset(); }},
      {"rrule", [](Task& t) { t.rrule = "FREQ=MONTHLY;COUNT=11"; }},
      {"reminders order", [](Task& t) { std::swap(t.reminders[0], t.reminders[1]); }},
      {"reminder anchor", [](Task& t) { t.reminders[0] = Reminder::relative(-900, Related::Start); }},
      {"planned", [](Task& t) { t.planned.reset(); }},
      {"plannedMinutes", [](Task& t) { t.planned_minutes = 91; }},
      {"snoozedUntil", [](Task& t) { t.snoozed_until = "2024-05-01T08:31:00Z"; }},
  };
  for (const auto& [name, change] : compared) {
    Task other = base;
    change(other);
    EXPECT_FALSE(same_task_content(base, other)) << name;
  }
}
