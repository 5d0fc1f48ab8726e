/*
 * Checks how task command arguments are read from JSON. Refusal cases go through the dispatcher
 * fixture and must fail with the listed message. Patches, new tasks, update lists and nullable or
 * full-width integers are read straight through their Argument readers and compared with expected
 * values. read_argument parses the text strictly and reads the one key the argument declares.
 * patch_of wraps it for a "patch" key and falls back to an empty patch, so a failed read also
 * shows up as a mismatch.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "command_fixture.hpp"
#include "commands/argument_types.hpp"
#include "task_argument_cases.hpp"

using namespace quorvel;
using namespace quorvel::test;
using tasks_core::JsonValue;
using tasks_core::Patch;
using tasks_core::Related;
using tasks_core::Reminder;
using tasks_core::TaskPatch;

namespace {

// Text that is not strict JSON answers nullopt with no failure of its own. A reader error is
// recorded as a test failure carrying the reader's message, and also answers nullopt. "test" is
// passed where the reader expects the command's name.
template <class T>
std::optional<T> read_argument(const Argument<T>& argument, const char* arguments) {
  auto json = tasks_core::parse_json_strict(arguments);
  if (!json.ok()) return std::nullopt;
  auto value = argument.read("test", *json, argument.decl.key);
  if (!value.ok()) {
    ADD_FAILURE() << arguments << ": " << value.error();
    return std::nullopt;
  }
  return std::move(value).value();
}

TaskPatch patch_of(const char* arguments) {
  return read_argument(arg::task_patch("patch"), arguments).value_or(TaskPatch{});
}

}  // namespace

// The trace carries each case's argument text, so a failing case can be told apart. The reply must
// be a failure with exactly the case's answer as its body.
TEST(TaskArgumentTest, TheTaskCommandsRefuseWhatTheRecordsCannotRead) {
  CommandFixture t;
  for (const auto& c : task_argument_refusals()) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(t.call(c.command, c.arguments), (CommandReply{false, c.answer}));
  }
}

TEST(TaskArgumentTest, PatchesReadTheirEdgeValues) {
  TaskPatch empty;
  // A null summary leaves the summary unchanged and equals a default patch, unlike a null
  // description, which clears it.
  EXPECT_EQ(patch_of(R"({"patch":{"summary":null}})"), empty);
  // Null reminders and categories, and keys in the wrong case ("sortorder", "Summary"), are all
  // ignored, so the result is still the empty patch.
  EXPECT_EQ(patch_of(R"({"patch":{"reminders":null,"categories":null,"sortorder":5,"Summary":"x"}})"), empty);

  struct Case {
    const char* arguments;
    TaskPatch expected;
  };
  // Builds an expected patch by applying one change to a default-constructed TaskPatch.
  auto with = [](auto change) {
    TaskPatch patch;
    change(patch);
    return patch;
  };
  // The cases cover the edges: 4294967295 is the uint32 maximum, and the sort order is the int64
  // minimum. A reminder without "related" reads as relative to Due. One with "at" reads as
  // absolute, and its offset is dropped. A status given as a one-key object reads as that status.
  const Case cases[] = {
      {R"({"patch":{"description":null}})", with([](TaskPatch& p) { p.description = Patch<std::string>::clear(); })},
      {R"({"patch":{"description":""}})", with([](TaskPatch& p) { p.description = Patch<std::string>::set(""); })},
      {R"({"patch":{"plannedMinutes":null}})",
       with([](TaskPatch& p) { p.planned_minutes = Patch<std::uint32_t>::clear(); })},
      {R"({"patch":{"plannedMinutes":4294967295}})",
       with([](TaskPatch& p) { p.planned_minutes = Patch<std::uint32_t>::set(4294967295u); })},
      {R"({"patch":{"priority":255}})", with([](TaskPatch& p) { p.priority = 255; })},
      {R"({"patch":{"sortOrder":-9223372036854775808}})",
       with([](TaskPatch& p) { p.sort_order = std::numeric_limits<std::int64_t>::min(); })},
      {R"({"patch":{"reminders":[]}})", with([](TaskPatch& p) { p.reminders = std::vector<Reminder>{}; })},
      {R"({"patch":{"reminders":[{"offset":-600},{"offset":0,"related":"start"},{"at":"2024-05-01T07:00:00Z","offset":5}]}})",
       with([](TaskPatch& p) {
         p.reminders =
             std::vector<Reminder>{Reminder::relative(-600, Related::Due), Reminder::relative(0, Related::Start),
                                   Reminder::absolute("2024-05-01T07:00:00Z")};
       })},
      {R"({"patch":{"status":{"in-process":null}}})",
       with([](TaskPatch& p) { p.status = tasks_core::TaskStatus::InProcess; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(patch_of(c.arguments), c.expected);
  }
}

TEST(TaskArgumentTest, NewTasksAndUpdateListsRead) {
  // "status" and "snoozedUntil" are not read for a new task, so this reads as a default NewTask.
  const auto bare = read_argument(arg::new_task("task"), R"({"task":{"status":"completed","snoozedUntil":"x"}})");
  EXPECT_EQ(bare, tasks_core::NewTask{});
  const auto updates = read_argument(arg::task_updates("updates"), R"({"updates":[]})");
  EXPECT_EQ(updates, std::vector<tasks_core::TaskUpdate>{});
}

// The outer optional is read_argument's success. A missing key and an explicit null both read as
// success holding nullopt, and other keys in the object are ignored.
TEST(TaskArgumentTest, ANullableArgumentLeftOutCountsAsNull) {
  const auto color = arg::nullable_text("color");
  EXPECT_EQ(read_argument(color, R"({"id":"/l/","name":null})"),
            std::optional<std::optional<std::string>>(std::in_place, std::nullopt));
  EXPECT_EQ(read_argument(color, R"({"id":"/l/","name":null,"color":null})"),
            std::optional<std::optional<std::string>>(std::in_place, std::nullopt));
  EXPECT_EQ(read_argument(color, R"({"color":"#fff"})"), std::optional<std::optional<std::string>>("#fff"));

  const auto minutes = arg::nullable_unsigned32("minutes");
  EXPECT_EQ(read_argument(minutes, R"({})"), std::optional<std::optional<std::uint32_t>>(std::in_place, std::nullopt));
  EXPECT_EQ(read_argument(minutes, R"({"minutes":4294967295})"),
            std::optional<std::optional<std::uint32_t>>(4294967295u));
  // An unsigned64 argument reads the full uint64 maximum without losing precision.
  EXPECT_EQ(read_argument(arg::unsigned64("token"), R"({"token":18446744073709551615})"),
            std::optional<std::uint64_t>(std::numeric_limits<std::uint64_t>::max()));
}
