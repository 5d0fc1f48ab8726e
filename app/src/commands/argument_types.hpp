// The argument types of the command table: each names its key and how its JSON value is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "commands/connect_args.hpp"
#include "commands/settings_patch.hpp"
#include "json/json_strict.hpp"
#include "model/task_patch.hpp"
#include "store/conflicts.hpp"

namespace quorvel {

// The kinds of argument the table declares.
enum class ArgumentType : std::uint8_t {
  Text,                // a JSON string
  NullableText,        // a string or null; absent counts as null
  Boolean,             // true or false
  Unsigned64,          // an integer from 0 to 2^64 - 1
  NullableUnsigned32,  // an integer from 0 to 2^32 - 1, or null; absent counts as null
  TextList,            // an array of strings
  ConnectArgs,         // connect_args.hpp
  NewTask,             // tasks_core::read_new_task
  TaskPatch,           // tasks_core::read_task_patch
  TaskUpdates,         // an array of TaskUpdate (empty allowed)
  Resolution,          // resolution_args.hpp
  SettingsPatch,       // settings_patch.hpp
};

// One declared argument, as the table lists it.
struct ArgumentDecl {
  std::string_view key;
  ArgumentType type;

  bool operator==(const ArgumentDecl&) const = default;
};

// A declared argument with its reader: from the call's JSON object to the value, or the bridge's
// error text (call_arguments.hpp) naming the command and the key.
template <class T>
struct Argument {
  using value_type = T;
  ArgumentDecl decl;
  tasks_core::Result<T> (*read)(std::string_view command, const tasks_core::JsonValue& arguments, std::string_view key);
};

namespace arg {
Argument<std::string> text(std::string_view key);
Argument<std::optional<std::string>> nullable_text(std::string_view key);
Argument<bool> boolean(std::string_view key);
Argument<std::uint64_t> unsigned64(std::string_view key);
Argument<std::optional<std::uint32_t>> nullable_unsigned32(std::string_view key);
Argument<std::vector<std::string>> text_list(std::string_view key);
Argument<quorvel::ConnectArgs> connect_args(std::string_view key);
Argument<tasks_core::NewTask> new_task(std::string_view key);
Argument<tasks_core::TaskPatch> task_patch(std::string_view key);
Argument<std::vector<tasks_core::TaskUpdate>> task_updates(std::string_view key);
Argument<tasks_core::Resolution> resolution(std::string_view key);
Argument<quorvel::SettingsPatch> settings_patch(std::string_view key);
}  // namespace arg

}  // namespace quorvel
