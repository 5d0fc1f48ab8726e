// The command description and the page's bindings made from it.
#include <gtest/gtest.h>

#include <string>

#include "capability.hpp"
#include "commands/command_description.hpp"
#include "commands/command_table.hpp"
#include "commands/typescript_bindings.hpp"

using namespace quorvel;
using tasks_core::JsonValue;

namespace {

// Whether a refusal is the description's text with its placeholders given.
std::string filled(std::string text, std::initializer_list<std::pair<std::string, std::string>> values) {
  // The first occurrence of each placeholder is replaced. A text lacking a placeholder makes find
  // return npos, so replace throws std::out_of_range and the test fails.
  for (const auto& [placeholder, value] : values) text.replace(text.find(placeholder), placeholder.size(), value);
  return text;
}

}  // namespace

TEST(CommandDescriptionTest, TellsHowEachArgumentTypeReads) {
  struct Case {
    ArgumentType type;
    bool required;
    const char* expected;
  };
  const Case cases[] = {
      {ArgumentType::Text, true, "a string"},
      {ArgumentType::NullableText, false, "a string"},
      {ArgumentType::Boolean, true, "a boolean"},
      {ArgumentType::Unsigned64, true, "u64"},
      {ArgumentType::NullableUnsigned32, false, "u32"},
      {ArgumentType::TextList, true, "a sequence"},
      {ArgumentType::ConnectArgs, true, "an object with serverUrl, username and password"},
      {ArgumentType::NewTask, true, "an object describing the new task"},
      {ArgumentType::TaskPatch, true, "an object of task changes"},
      {ArgumentType::TaskUpdates, true, "a sequence"},
      {ArgumentType::Resolution, true, "an object with keep: mine, theirs or merge"},
      {ArgumentType::SettingsPatch, true, "an object of settings changes"},
  };
  // There is one case per argument type, so a type added without a case here fails the count.
  ASSERT_EQ(argument_types().size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(argument_type_name(c.type)));
    // Only the two nullable types read as not required. Each expected text is the one the readers
    // put after "expected" in their refusals, e.g. "u32" in "expected u32".
    auto reading = argument_reading(c.type);
    ASSERT_TRUE(reading.ok());
    EXPECT_EQ(reading->required, c.required);
    EXPECT_EQ(reading->expected, c.expected);
  }
}

TEST(CommandDescriptionTest, HoldsTheBridgesRefusalsAndEveryRowOfTheTable) {
  auto description = command_description();
  ASSERT_TRUE(description.ok());
  // The description holds the refusal texts as templates. Filling each with real values and
  // comparing the result with the text the code itself builds ties every template to the live
  // message.
  const JsonValue& messages = description->at("messages");
  const Argument<std::string> text = arg::text("id");
  EXPECT_EQ(filled(messages.at("commandNotFound").get<std::string>(), {{"{name}", "pair_start"}}),
            command_not_found_message("pair_start"));
  EXPECT_EQ(
      filled(messages.at("notAllowed").get<std::string>(), {{"{name}", "delete_list"}, {"{window}", "quick-add"}}),
      tasks_core::core_error_message(check_capability("delete_list", "quick-add").error()));
  // For the same reader, an empty object gives the missing-argument refusal and {"id":5} gives the
  // invalid-argument one.
  EXPECT_EQ(filled(messages.at("missingArgument").get<std::string>(), {{"{command}", "move_task"}, {"{key}", "id"}}),
            tasks_core::core_error_message(text.read("move_task", JsonValue::object(), "id").error()));
  EXPECT_EQ(filled(messages.at("invalidArgument").get<std::string>(),
                   {{"{command}", "move_task"},
                    {"{key}", "id"},
                    {"{description}", "invalid type: integer `5`, expected a string"}}),
            tasks_core::core_error_message(text.read("move_task", JsonValue{{"id", 5}}, "id").error()));

  const JsonValue& commands = description->at("commands");
  // Commands follow the table one per row, so a row's index is its pointer's distance from the
  // table's start.
  ASSERT_EQ(commands.size(), command_table().size());
  const JsonValue& reminder =
      commands.at(static_cast<std::size_t>(find_command("reminder_action") - command_table().data()));
  // minutes, being nullableUnsigned32, is the only argument of this row that is not required.
  EXPECT_EQ(reminder, JsonValue::parse(R"({"name":"reminder_action","runs":"call","windows":["main"],
    "answer":"null","arguments":[{"key":"uid","type":"text","required":true},
    {"key":"action","type":"text","required":true},{"key":"minutes","type":"nullableUnsigned32","required":false}]})"));
}

// The description's commands are replaced by two made-up ones, so the test sees only how the
// bindings shape signatures.
TEST(TypeScriptBindingsTest, LeavesOutOnlyTheNullableArgumentsAtTheEnd) {
  auto description = command_description();
  ASSERT_TRUE(description.ok());
  (*description)["commands"] = JsonValue::parse(R"([
    {"name":"rename_it","runs":"task","windows":["main"],"answer":"Snapshot","arguments":[
      {"key":"id","type":"text","required":true},{"key":"name","type":"nullableText","required":false},
      {"key":"color","type":"nullableText","required":false}]},
    {"name":"set_it","runs":"call","windows":["main"],"answer":"null","arguments":[
      {"key":"name","type":"nullableText","required":false},{"key":"id","type":"text","required":true}]}])");
  auto bindings = typescript_bindings(*description);
  ASSERT_TRUE(bindings.ok()) << bindings.error();
  // An answer that names a type brings that type's interface into the bindings.
  EXPECT_NE(bindings->find("\nexport interface Snapshot {\n"), std::string::npos);
  // Nullable arguments at the end become optional (name?), and the call leaves out a key whose
  // value is undefined instead of sending it.
  EXPECT_NE(bindings->find("  renameIt(id: string, name?: string | null, color?: string | null): Promise<Snapshot>;\n"),
            std::string::npos);
  EXPECT_NE(
      bindings->find("    renameIt: (id, name, color) =>\n      call('rename_it', { id, ...(name === undefined ? {} "
                     ": { name }), ...(color === undefined ? {} : { color }) }),\n"),
      std::string::npos);
  // In set_it the nullable name comes before a required id, so it cannot be optional: it must be
  // passed, null is allowed, and it is always sent. A null answer becomes Promise<void>.
  EXPECT_NE(bindings->find("  setIt(name: string | null, id: string): Promise<void>;\n"), std::string::npos);
  EXPECT_NE(bindings->find("    setIt: (name, id) => call('set_it', { name, id }),\n"), std::string::npos);
}

TEST(TypeScriptBindingsTest, RefusesWhatThePageCannotName) {
  // Each list must be refused: an answer type in lowercase, an unknown answer type, an argument
  // key that is a JavaScript reserved word, an unknown argument type, and a command name with a
  // hyphen.
  const char* commands[] = {
      R"([{"name":"get_it","runs":"call","windows":[],"answer":"snapshot","arguments":[]}])",
      R"([{"name":"get_it","runs":"call","windows":[],"answer":"Nowhere","arguments":[]}])",
      R"([{"name":"get_it","runs":"call","windows":[],"answer":"null","arguments":[
          {"key":"default","type":"text","required":true}]}])",
      R"([{"name":"get_it","runs":"call","windows":[],"answer":"null","arguments":[
          {"key":"id","type":"date","required":true}]}])",
      R"([{"name":"get-it","runs":"call","windows":[],"answer":"null","arguments":[]}])",
  };
  auto description = command_description();
  ASSERT_TRUE(description.ok());
  for (const char* list : commands) {
    (*description)["commands"] = JsonValue::parse(list);
    // Each list replaces every command, so its single command alone decides the outcome.
    EXPECT_FALSE(typescript_bindings(*description).ok()) << list;
  }
}
