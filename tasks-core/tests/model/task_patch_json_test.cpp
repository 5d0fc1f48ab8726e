/*
 * Tests the strict JSON readers for task patches, new tasks, single reminders and lists of task
 * updates. Each case parses its text with parse_json_strict through read_text and passes the value
 * to one reader. It then compares the whole result with a value built by hand, or checks that the
 * error text contains an expected message. In a patch, the Patch<> fields tell apart absent, null
 * (clear) and set, while the other fields treat null as absent. Every error check goes through
 * error_text, which also expects the Invalid kind.
 */
#include <gtest/gtest.h>

#include "json/json_strict.hpp"
#include "model/task_patch.hpp"
#include "result_checks.hpp"

using namespace tasks_core;

namespace {

// The return type is whatever the reader returns, so one helper serves Result<TaskPatch>,
// Result<NewTask>, Result<Reminder> and the vector of updates. A text that fails to parse returns
// early with its error, so the reader only ever sees a well-formed JSON value.
template <class Reader>
auto read_text(const char* json, Reader read) -> decltype(read(std::declval<const JsonValue&>())) {
  Result<JsonValue> value = parse_json_strict(json);
  if (!value.ok()) return value.error();
  return read(*value);
}

Result<TaskPatch> patch_from(const char* json) { return read_text(json, read_task_patch); }
Result<NewTask> new_task_from(const char* json) { return read_text(json, read_new_task); }

// EXPECT_EQ rather than ASSERT_EQ: a wrong kind is reported but the text is still returned, so the
// caller's message check runs as well.
std::string error_text(const CoreError& error) {
  EXPECT_EQ(error.kind, CoreError::Kind::Invalid);
  return error.text;
}

// Shared by the patch test, where one bad entry in "reminders" fails the whole patch with this
// text, and by the reminder test, which compares it exactly.
constexpr const char* kNoVariant = "a reminder must be an object with at, or with offset and related";

}  // namespace

// Values sit at the edges of their ranges: 255 is the largest u8, the sort order is INT64_MIN and
// 4294967295 is the largest u32. The "unknown" key with a nested value is skipped. A reminder with
// only "offset" gets Related::Due.
TEST(TaskPatchJsonTest, ReadsEveryField) {
  Result<TaskPatch> patch = patch_from(R"({
    "summary": "Buy milk", "description": "2 litres", "status": "completed", "priority": 255,
    "due": "2024-05-01", "start": "2024-04-30T09:00", "categories": ["a", "b"], "parentUid": "P",
    "rrule": "FREQ=DAILY", "sortOrder": -9223372036854775808,
    "reminders": [{"offset": -600}, {"at": "2024-05-01T07:00:00Z"}],
    "planned": "2024-04-30T08:00:00Z", "plannedMinutes": 4294967295, "snoozedUntil": "2024-05-01",
    "unknown": {"deep": [1, 2]}})");
  ASSERT_TRUE(patch.ok()) << patch.error();
  // Only the Patch<> fields use set(); summary, status, priority, categories, sort order and
  // reminders are plain values that are either present or absent.
  TaskPatch expected;
  expected.summary = "Buy milk";
  expected.description = Patch<std::string>::set("2 litres");
  expected.status = TaskStatus::Completed;
  expected.priority = 255;
  expected.due = Patch<std::string>::set("2024-05-01");
  expected.start = Patch<std::string>::set("2024-04-30T09:00");
  expected.categories = std::vector<std::string>{"a", "b"};
  expected.parent_uid = Patch<std::string>::set("P");
  expected.rrule = Patch<std::string>::set("FREQ=DAILY");
  expected.sort_order = std::numeric_limits<std::int64_t>::min();
  expected.reminders =
      std::vector<Reminder>{Reminder::relative(-600, Related::Due), Reminder::absolute("2024-05-01T07:00:00Z")};
  expected.planned = Patch<std::string>::set("2024-04-30T08:00:00Z");
  expected.planned_minutes = Patch<std::uint32_t>::set(4294967295u);
  expected.snoozed_until = Patch<std::string>::set("2024-05-01");
  EXPECT_EQ(*patch, expected);
}

// With every key null, only the eight Patch<> fields become clear(); the other six read as if
// absent, which leaves them equal to the defaults.
TEST(TaskPatchJsonTest, NullClearsThreeStateFieldsAndKeepsTheOthers) {
  Result<TaskPatch> nulls = patch_from(R"({"summary":null,"description":null,"status":null,"priority":null,
    "due":null,"start":null,"categories":null,"parentUid":null,"rrule":null,"sortOrder":null,"reminders":null,
    "planned":null,"plannedMinutes":null,"snoozedUntil":null})");
  ASSERT_TRUE(nulls.ok()) << nulls.error();
  TaskPatch expected;
  expected.description = Patch<std::string>::clear();
  expected.due = Patch<std::string>::clear();
  expected.start = Patch<std::string>::clear();
  expected.parent_uid = Patch<std::string>::clear();
  expected.rrule = Patch<std::string>::clear();
  expected.planned = Patch<std::string>::clear();
  expected.planned_minutes = Patch<std::uint32_t>::clear();
  expected.snoozed_until = Patch<std::string>::clear();
  EXPECT_EQ(*nulls, expected);

  EXPECT_EQ(ok_value(patch_from("{}")), TaskPatch{});
  // Keys match case-sensitively, so "sortorder" and "Summary" are unknown keys and are ignored,
  // not errors.
  EXPECT_EQ(ok_value(patch_from(R"({"sortorder":5,"Summary":"x"})")), TaskPatch{});
  // An empty string is a set value, not a clear.
  EXPECT_EQ(ok_value(patch_from(R"({"description":""})")).description, Patch<std::string>::set(""));
  // An empty array gives an empty list, which differs from an absent one.
  EXPECT_EQ(ok_value(patch_from(R"({"reminders":[],"categories":[]})")).reminders, std::vector<Reminder>{});
  // Besides a plain string, status also accepts an object whose single key is the variant and
  // whose value is null.
  EXPECT_EQ(ok_value(patch_from(R"({"status":{"in-process":null}})")).status, TaskStatus::InProcess);
}

// Each case fails a range or type rule. 256 and -1 fall outside u8, 2^32 falls outside u32 and
// 2^63 falls outside i64. A float is refused even when it is whole, as 2.0 is. A bad array element
// names the array's key, and variant names are case-sensitive. A non-object at the top level is
// refused, and so is a repeated key.
TEST(TaskPatchJsonTest, RefusesWrongTypesAndRanges) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"priority":256})", "invalid value: integer `256`, expected u8 for key `priority`"},
      {R"({"priority":-1})", "invalid value: integer `-1`, expected u8 for key `priority`"},
      {R"({"priority":2.0})", "invalid type: floating point `2.0`, expected u8 for key `priority`"},
      {R"({"plannedMinutes":-5})", "invalid value: integer `-5`, expected u32 for key `plannedMinutes`"},
      {R"({"plannedMinutes":4294967296})",
       "invalid value: integer `4294967296`, expected u32 for key `plannedMinutes`"},
      {R"({"sortOrder":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 for key `sortOrder`"},
      {R"({"sortOrder":1.5})", "invalid type: floating point `1.5`, expected i64 for key `sortOrder`"},
      {R"({"summary":5})", "invalid type: integer `5`, expected a string for key `summary`"},
      {R"({"due":true})", "invalid type: boolean `true`, expected a string for key `due`"},
      {R"({"categories":["a",1]})", "invalid type: integer `1`, expected a string for key `categories`"},
      {R"({"status":"Completed"})",
       "unknown variant `Completed`, expected one of `needs-action`, `in-process`, `completed`, `cancelled` "
       "for key `status`"},
      {R"({"reminders":[{"offset":1},{"related":"due"}]})", kNoVariant},
      {"null", "invalid type: null, expected an object of task changes"},
      {"\"x\"", "invalid type: string \"x\", expected an object of task changes"},
      {"[]", "invalid type: sequence, expected an object of task changes"},
      {R"({"summary":"a","summary":"b"})", "duplicate field `summary`"},
  };
  // find() only needs the expected message to appear somewhere in the error text. The JSON and the
  // actual text are printed on failure.
  for (const auto& [json, message] : cases) {
    const std::string text = error_text(failure_of(patch_from(json)));
    EXPECT_NE(text.find(message), std::string::npos) << json << " gave: " << text;
  }
}

// When "at" is a string, the absolute form wins and "offset" and "related" are ignored. Otherwise
// the reader falls back to the relative form. That form needs an integer "offset" within i64, and
// "related" may be missing (meaning due), exactly "due" or "start", or the object form. So
// {"at":5,"offset":1} gives relative(1, Due), while {"at":null} fails because it has no offset.
// Extra keys such as "x" are ignored.
TEST(ReminderJsonTest, TriesTheAbsoluteFormFirst) {
  const std::pair<const char*, std::optional<Reminder>> cases[] = {
      {R"({"offset":-600})", Reminder::relative(-600, Related::Due)},
      {R"({"offset":0,"related":"start"})", Reminder::relative(0, Related::Start)},
      {R"({"offset":5,"related":{"start":null},"x":1})", Reminder::relative(5, Related::Start)},
      {R"({"offset":-9223372036854775808})", Reminder::relative(INT64_MIN, Related::Due)},
      {R"({"at":"2024-05-01T07:00:00Z","offset":-600,"related":"start"})", Reminder::absolute("2024-05-01T07:00:00Z")},
      {R"({"at":"whenever"})", Reminder::absolute("whenever")},
      {R"({"at":5,"offset":1})", Reminder::relative(1, Related::Due)},
      {R"({"related":"due"})", std::nullopt},
      {R"({"offset":"-600"})", std::nullopt},
      {R"({"offset":-300.0})", std::nullopt},
      {R"({"offset":9223372036854775808})", std::nullopt},
      {R"({"offset":1,"related":null})", std::nullopt},
      {R"({"offset":1,"related":"later"})", std::nullopt},
      {R"({"offset":1,"related":"Due"})", std::nullopt},
      {R"({"at":null})", std::nullopt},
      {R"("due")", std::nullopt},
      {"[-600]", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& [json, expected] : cases) {
    Result<Reminder> read = read_text(json, read_reminder);
    if (expected) {
      EXPECT_EQ(ok_value(read), *expected) << json;
    } else {
      // Every reminder failure has the same single message, compared here exactly rather than by
      // substring.
      EXPECT_EQ(error_text(failure_of(read)), kNoVariant) << json;
    }
  }
}

// NewTask reads most keys like a patch, but nullable keys map straight to defaults and some keys
// are not part of it at all.
TEST(NewTaskJsonTest, DefaultsAndRefusedNulls) {
  Result<NewTask> empty = new_task_from("{}");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, NewTask{});

  // A new task has no status, planned start or snooze: such keys are ignored like unknown ones.
  EXPECT_EQ(ok_value(new_task_from(R"({"status":"completed","snoozedUntil":"x","planned":"y"})")), NewTask{});
  // A null on these optional keys gives the default, the same as leaving the key out.
  EXPECT_EQ(ok_value(new_task_from(R"({"description":null,"priority":null,"due":null,"start":null,
    "parentUid":null,"rrule":null,"sortOrder":null})")),
            NewTask{});

  // The summary keeps its surrounding spaces; the reader does not trim.
  Result<NewTask> full = new_task_from(R"({"summary":" Buy milk ","description":"d","priority":3,"due":"2024-05-01",
    "start":"2024-04-30","categories":["shop"],"parentUid":"P","rrule":"FREQ=WEEKLY","sortOrder":7,
    "reminders":[{"offset":-900,"related":"due"}]})");
  ASSERT_TRUE(full.ok()) << full.error();
  NewTask expected;
  expected.summary = " Buy milk ";
  expected.description = "d";
  expected.priority = 3;
  expected.due = "2024-05-01";
  expected.start = "2024-04-30";
  expected.categories = {"shop"};
  expected.parent_uid = "P";
  expected.rrule = "FREQ=WEEKLY";
  expected.sort_order = 7;
  expected.reminders = {Reminder::relative(-900, Related::Due)};
  EXPECT_EQ(*full, expected);

  // Unlike in a patch, summary, categories and reminders have no null form for a new task, so null
  // is refused with the type the key expects.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"summary":null})", "invalid type: null, expected a string for key `summary`"},
      {R"({"categories":null})", "invalid type: null, expected a sequence for key `categories`"},
      {R"({"reminders":null})", "invalid type: null, expected a sequence for key `reminders`"},
      {R"({"priority":256})", "expected u8 for key `priority`"},
      {"null", "invalid type: null, expected an object describing the new task"},
      {"42", "invalid type: integer `42`, expected an object describing the new task"},
  };
  for (const auto& [json, message] : refused) {
    const std::string text = error_text(failure_of(new_task_from(json)));
    EXPECT_NE(text.find(message), std::string::npos) << json << " gave: " << text;
  }
}

// Each update object needs both "id" and "patch", in any order, and extra keys such as "x" are
// ignored. An empty array gives an empty list.
TEST(TaskUpdateJsonTest, BothKeysRequired) {
  Result<std::vector<TaskUpdate>> updates =
      read_text(R"([{"id":"/a.ics","patch":{"priority":1}},{"patch":{},"id":"/b.ics","x":0}])", read_task_updates);
  ASSERT_TRUE(updates.ok()) << updates.error();
  ASSERT_EQ(updates->size(), 2u);
  EXPECT_EQ((*updates)[0].id, "/a.ics");
  EXPECT_EQ((*updates)[0].patch.priority, 1);
  EXPECT_EQ((*updates)[1].id, "/b.ics");
  EXPECT_EQ((*updates)[1].patch, TaskPatch{});
  EXPECT_TRUE(ok_value(read_text("[]", read_task_updates)).empty());

  // An error inside a patch comes out with the patch reader's own message, and the list itself
  // must be an array: a single object is refused as a map.
  const std::pair<const char*, const char*> refused[] = {
      {R"([{"id":"/a.ics","patch":{}},{"id":"/b.ics"}])", "missing field `patch`"},
      {R"([{"patch":{}}])", "missing field `id`"},
      {R"([{"id":"/a.ics","patch":null}])", "invalid type: null, expected an object of task changes"},
      {R"([{"id":"/a.ics","patch":{"priority":"high"}}])", "expected u8 for key `priority`"},
      {R"([null])", "invalid type: null, expected an object with id and patch"},
      {R"({"id":"/a.ics","patch":{}})", "invalid type: map, expected a sequence"},
  };
  for (const auto& [json, message] : refused) {
    const std::string text = error_text(failure_of(read_text(json, read_task_updates)));
    EXPECT_NE(text.find(message), std::string::npos) << json << " gave: " << text;
  }
}
