// Refused arguments for every command of the table, made from the arguments each row declares: a
// required key left out, a value of the wrong JSON type, a key given twice, and 2.0 where an
// integer belongs. Each comes with the text its call must answer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "commands/call_arguments.hpp"
#include "commands/command_table.hpp"

namespace quorvel::test {

struct RefusedCall {
  std::string command;
  std::string arguments;  // the JSON object of named arguments
  std::string answer;     // the error text expected
};

// A value each argument type reads.
inline std::string valid_argument(ArgumentType type) {
  switch (type) {
    case ArgumentType::Text:
    case ArgumentType::NullableText:
      return R"("x")";
    case ArgumentType::Boolean:
      return "true";
    case ArgumentType::Unsigned64:
      return "1";
    case ArgumentType::NullableUnsigned32:
      return "5";
    case ArgumentType::TextList:
      return R"(["a"])";
    case ArgumentType::ConnectArgs:
      return R"({"serverUrl":"http://127.0.0.1:9/","username":"u","password":"p"})";
    case ArgumentType::NewTask:
      return R"({"summary":"a"})";
    case ArgumentType::TaskPatch:
    case ArgumentType::SettingsPatch:
      return "{}";
    case ArgumentType::TaskUpdates:
      return "[]";
    case ArgumentType::Resolution:
      return R"({"keep":"theirs"})";
  }
  return "null";
}

// A value of the wrong JSON type, with the reader's message for it.
inline std::pair<std::string, std::string> wrong_type(ArgumentType type) {
  switch (type) {
    case ArgumentType::Text:
    case ArgumentType::NullableText:
      return {"5", "invalid type: integer `5`, expected a string"};
    case ArgumentType::Boolean:
      return {R"("yes")", R"(invalid type: string "yes", expected a boolean)"};
    case ArgumentType::Unsigned64:
      return {R"("1")", R"(invalid type: string "1", expected u64)"};
    case ArgumentType::NullableUnsigned32:
      return {"true", "invalid type: boolean `true`, expected u32"};
    case ArgumentType::TextList:
      return {R"("a")", R"(invalid type: string "a", expected a sequence)"};
    case ArgumentType::ConnectArgs:
      return {"[]", "invalid type: sequence, expected an object with serverUrl, username and password"};
    case ArgumentType::NewTask:
      return {R"("x")", R"(invalid type: string "x", expected an object describing the new task)"};
    case ArgumentType::TaskPatch:
      return {"true", "invalid type: boolean `true`, expected an object of task changes"};
    case ArgumentType::TaskUpdates:
      return {"{}", "invalid type: map, expected a sequence"};
    case ArgumentType::Resolution:
      return {"null", "invalid type: null, expected an object with keep: mine, theirs or merge"};
    case ArgumentType::SettingsPatch:
      return {"7", "invalid type: integer `7`, expected an object of settings changes"};
  }
  return {};
}

// 2.0 in the argument's integer (or in an integer field of its record), with the reader's message;
// empty for types holding no integer.
inline std::pair<std::string, std::string> fraction(ArgumentType type) {
  switch (type) {
    case ArgumentType::Unsigned64:
      return {"2.0", "invalid type: floating point `2.0`, expected u64"};
    case ArgumentType::NullableUnsigned32:
      return {"2.0", "invalid type: floating point `2.0`, expected u32"};
    case ArgumentType::NewTask:
    case ArgumentType::TaskPatch:
      return {R"({"priority":2.0})", "invalid type: floating point `2.0`, expected u8 for key `priority`"};
    case ArgumentType::TaskUpdates:
      return {R"([{"id":"a","patch":{"priority":2.0}}])",
              "invalid type: floating point `2.0`, expected u8 for key `priority`"};
    case ArgumentType::Resolution:
      return {R"({"keep":"merge","patch":{"sortOrder":2.0}})",
              "invalid type: floating point `2.0`, expected i64 for key `sortOrder`"};
    case ArgumentType::SettingsPatch:
      return {R"({"defaultReminder":2.0})",
              "invalid type: floating point `2.0`, expected i64 for key `defaultReminder`"};
    default:
      return {};
  }
}

inline bool nullable(ArgumentType type) {
  return type == ArgumentType::NullableText || type == ArgumentType::NullableUnsigned32;
}

// The call's arguments with every declared argument valid, `key` replaced by `member` (the text
// after the key, ':' included) or left out when `member` is empty.
inline std::string arguments_with(const CommandRow& row, std::string_view key, const std::string& member) {
  std::string out = "{";
  for (const ArgumentDecl& decl : row.arguments) {
    std::string part;
    if (decl.key != key) {
      part = fmt::format(R"("{}":{})", decl.key, valid_argument(decl.type));
    } else if (!member.empty()) {
      part = fmt::format(R"("{}"{})", decl.key, member);
    }
    if (part.empty()) continue;
    if (out.size() > 1) out += ",";
    out += part;
  }
  return out + "}";
}

// The refused calls of the rows over the application state, or of the bridge rows, which answer only
// a call that came through a bridge.
inline std::vector<RefusedCall> refused_calls(bool of_bridge_rows = false) {
  std::vector<RefusedCall> cases;
  for (const CommandRow& row : command_table()) {
    if ((row.runs == Runs::Bridge) != of_bridge_rows) continue;
    const std::string command(row.name);
    for (const ArgumentDecl& decl : row.arguments) {
      if (!nullable(decl.type)) {
        cases.push_back({command, arguments_with(row, decl.key, ""), missing_key_message(command, decl.key)});
      }
      const auto [bad, message] = wrong_type(decl.type);
      cases.push_back(
          {command, arguments_with(row, decl.key, ":" + bad), invalid_args_message(command, decl.key, message)});
      const std::string valid = valid_argument(decl.type);
      cases.push_back({command,
                       arguments_with(row, decl.key, ":" + valid + fmt::format(R"(,"{}":{})", decl.key, valid)),
                       invalid_args_message(command, decl.key, fmt::format("duplicate field `{}`", decl.key))});
      if (const auto [whole, why] = fraction(decl.type); !whole.empty()) {
        cases.push_back(
            {command, arguments_with(row, decl.key, ":" + whole), invalid_args_message(command, decl.key, why)});
      }
    }
  }
  return cases;
}

}  // namespace quorvel::test
