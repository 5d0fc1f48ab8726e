/*
 * Checks that a call whose arguments cannot be read is refused with the reader's exact text before
 * its body runs. The first test covers every generated case for the rows over the application
 * state. The second covers fixed cases where the key order, or several bad values, decide which
 * argument gets named.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "argument_cases.hpp"
#include "command_fixture.hpp"

using namespace quorvel;
using namespace quorvel::test;

// Every refused argument answers the bridge's text, and the body never runs: no event, no new
// revision, no file.
TEST(ArgumentRefusalTest, EveryRowRefusesWhatItCannotRead) {
  CommandFixture t;
  const auto cases = refused_calls();
  // A floor on the count catches a table or generator that yields only a few cases.
  EXPECT_GT(cases.size(), 60u);
  for (const RefusedCall& c : cases) {
    SCOPED_TRACE(c.command + " " + c.arguments);
    EXPECT_EQ(t.call(c.command, c.arguments), (CommandReply{false, c.answer}));
  }
  // The checks below come after shutdown, so no work a call started can still be running.
  t.runtime.shutdown();
  EXPECT_TRUE(t.events().empty());
  EXPECT_EQ(t.state().store.lock()->revision, 1u);
  EXPECT_FALSE(std::filesystem::exists(t.data_dir()));
}

// The answer names the first argument in the row's declared order that fails, not the first in the
// JSON's key order: update_task reports the missing id before the bad patch. 4294967296 is 2^32,
// one past u32. 18446744073709551616 is 2^64, which is read as floating point.
TEST(ArgumentRefusalTest, TheFirstDeclaredArgumentThatFailsAnswers) {
  CommandFixture t;
  const struct {
    const char* command;
    const char* arguments;
    const char* answer;
  } cases[] = {
      {"update_task", R"({"patch":5})", R"(Command update_task is missing the required argument "id")"},
      {"update_task", R"({"patch":5,"id":7})",
       R"(Invalid argument "id" for command update_task: invalid type: integer `7`, expected a string)"},
      {"reminder_action", R"({"minutes":-1,"action":"snooze"})",
       R"(Command reminder_action is missing the required argument "uid")"},
      {"reminder_action", R"({"uid":"U","action":"snooze","minutes":4294967296})",
       R"(Invalid argument "minutes" for command reminder_action: invalid value: integer `4294967296`, expected u32)"},
      {"undo_delete", R"({"token":18446744073709551616})",
       R"(Invalid argument "token" for command undo_delete: invalid type: floating point `1.8446744073709552e+19`, expected u64)"},
      {"undo_delete", R"({"token":-1})",
       R"(Invalid argument "token" for command undo_delete: invalid value: integer `-1`, expected u64)"},
      {"update_list", R"({"id":"/l/","name":null,"color":1})",
       R"(Invalid argument "color" for command update_list: invalid type: integer `1`, expected a string)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(t.call(c.command, c.arguments), (CommandReply{false, c.answer}));
  }
}
