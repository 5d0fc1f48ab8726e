// A description of the command table for what lives outside the program (the page's typed bindings,
// the tests' fake bridge): each command's name, where it runs, which windows may call it, what it
// answers, and how each argument reads, with the texts a refused call gets.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "commands/argument_types.hpp"
#include "json/json_strict.hpp"

namespace quorvel {

// Every argument type, in the order of the enumeration.
std::span<const ArgumentType> argument_types();

// The type's name in the description, lowerCamelCase: "text", "nullableText", "taskUpdates", ...
std::string_view argument_type_name(ArgumentType type);

// How the type's reader takes a value, learnt by running it: whether the key must be present (the
// nullable types take an absent key as null), and its words for what it expects in the refusal of
// a value of the wrong JSON type ("a string", "u64", "an object describing the new task").
struct ArgumentReading {
  bool required = true;
  std::string expected;
};
tasks_core::Result<ArgumentReading> argument_reading(ArgumentType type);

// The description as JSON:
//   {"messages": {"commandNotFound": "Command {name} not found",
//                 "notAllowed": "{name} is not allowed in the window {window}", "missingArgument": ...,
//                 "invalidArgument": ...},
//    "argumentTypes": {"text": {"required": true, "expected": "a string"}, ...},
//    "commands": [{"name": "create_task", "runs": "task", "windows": ["main", "quick-add"],
//                  "answer": "TaskResult",
//                  "arguments": [{"key": "listId", "type": "text", "required": true}, ...]}, ...]}
// The messages are the bridge's own texts with their variable parts as {placeholders}; commands are
// in the table's order.
tasks_core::Result<tasks_core::JsonValue> command_description();

}  // namespace quorvel
