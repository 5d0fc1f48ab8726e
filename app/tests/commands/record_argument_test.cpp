/*
 * Checks two readers that turn strictly parsed JSON into typed command arguments. read_resolution
 * takes an object whose keep field chooses mine, theirs or merge, and merge also needs a
 * task-change patch. read_settings_patch takes an object where each member may be absent, null or
 * a value. Both return a result whose error text gives the offending type or value and the key
 * involved. Duplicate keys are refused earlier, by the strict parser.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "commands/resolution_args.hpp"
#include "commands/settings_patch.hpp"

using namespace quorvel;
using tasks_core::JsonValue;
using tasks_core::Patch;
using tasks_core::Resolution;

namespace {

// The error text of reading `text` with `read`, or "ok".
template <class F>
std::string outcome(F read, const char* text) {
  // Parse errors get a "json: " prefix, so the expected messages show which stage refused the
  // text.
  auto json = tasks_core::parse_json_strict(text);
  if (!json.ok()) return "json: " + json.error().text;
  auto value = read(*json);
  return value.ok() ? "ok" : value.error().text;
}

}  // namespace

TEST(ResolutionArgsTest, ReadsTheThreeChoices) {
  // With keep set to theirs, patch is never read, so even a number there is accepted.
  auto theirs = read_resolution(JsonValue::parse(R"({"keep":"theirs","patch":5})"));
  ASSERT_TRUE(theirs.ok());
  EXPECT_TRUE(std::holds_alternative<Resolution::Theirs>(theirs->value));
  // Key order does not matter, and a patch that is not an object passes when the choice is mine.
  auto mine = read_resolution(JsonValue::parse(R"({"patch":"not read","keep":"mine"})"));
  ASSERT_TRUE(mine.ok());
  EXPECT_TRUE(std::holds_alternative<Resolution::Mine>(mine->value));
  auto merge = read_resolution(JsonValue::parse(R"({"keep":"merge","patch":{"summary":"s","due":null}})"));
  ASSERT_TRUE(merge.ok());
  const auto* merged = std::get_if<Resolution::Merge>(&merge->value);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->patch.summary, "s");
  // A null in the merge patch marks the due field as cleared rather than as absent.
  EXPECT_TRUE(merged->patch.due.is_clear());
}

TEST(ResolutionArgsTest, RefusesWhatIsNotAChoice) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {R"("theirs")", R"(invalid type: string "theirs", expected an object with keep: mine, theirs or merge)"},
      {"null", "invalid type: null, expected an object with keep: mine, theirs or merge"},
      {R"(["theirs"])", "invalid type: sequence, expected an object with keep: mine, theirs or merge"},
      {R"({"patch":{}})", "missing field `keep`"},
      {R"({"keep":1})", "invalid type: integer `1`, expected mine, theirs or merge"},
      {R"({"keep":"Theirs"})", "unknown variant `Theirs`, expected one of `theirs`, `mine`, `merge`"},
      {R"({"keep":"merge"})", "missing field `patch` for keep: merge"},
      {R"({"keep":"merge","patch":null})", "invalid type: null, expected an object of task changes"},
      {R"({"keep":"merge","patch":{"priority":"high"}})",
       R"(invalid type: string "high", expected u8 for key `priority`)"},
      {R"({"keep":"theirs","keep":"mine"})", "json: duplicate field `keep`"},
      {R"({"keep":"merge","patch":{},"patch":{}})", "json: duplicate field `patch`"},
  };
  // The reader function itself is passed in, so the same outcome helper serves both readers.
  for (const auto& c : cases) EXPECT_EQ(outcome(read_resolution, c.text), c.message) << c.text;
}

// For defaultReminder and quickAddShortcut, null means clear and absence means leave alone. For
// the boolean fields, null reads like absence. The shortcut is kept untrimmed.
TEST(SettingsPatchTest, ReadsEachMemberInItsThreeStates) {
  auto full = read_settings_patch(JsonValue::parse(
      R"({"closeToTray":false,"reminders":true,"defaultReminder":-900,"quickAddShortcut":"  Ctrl+Space ","launchAtLogin":true,"trayHintShown":true})"));
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(*full, (SettingsPatch{false, true, Patch<std::int64_t>::set(-900), Patch<std::string>::set("  Ctrl+Space "),
                                  true}));

  auto nulls = read_settings_patch(JsonValue::parse(
      R"({"closeToTray":null,"reminders":null,"defaultReminder":null,"quickAddShortcut":null,"launchAtLogin":null})"));
  ASSERT_TRUE(nulls.ok());
  EXPECT_EQ(*nulls, (SettingsPatch{{}, {}, Patch<std::int64_t>::clear(), Patch<std::string>::clear(), {}}));

  auto empty = read_settings_patch(JsonValue::parse("{}"));
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, SettingsPatch{});
}

// 9223372036854775808 is one past the largest i64, so it is refused as an invalid value. 1.5 is a
// fraction, so it is refused as an invalid type.
TEST(SettingsPatchTest, RefusesWrongTypesFractionsAndRepeats) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"defaultReminder":1.5})", "invalid type: floating point `1.5`, expected i64 for key `defaultReminder`"},
      {R"({"defaultReminder":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 for key `defaultReminder`"},
      {R"({"closeToTray":"yes"})", R"(invalid type: string "yes", expected a boolean for key `closeToTray`)"},
      {R"({"quickAddShortcut":5})", "invalid type: integer `5`, expected a string for key `quickAddShortcut`"},
      {R"({"reminders":true,"reminders":false})", "json: duplicate field `reminders`"},
      {"[true]", "invalid type: sequence, expected an object of settings changes"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(read_settings_patch, c.text), c.message) << c.text;
}
