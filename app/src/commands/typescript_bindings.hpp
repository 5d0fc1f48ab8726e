// The page's typed command bindings (ui/src/bridge/command-bindings.generated.ts), written from the
// command description (command_description.hpp).
#pragma once

#include <string>

#include "base/result.hpp"
#include "json/json_strict.hpp"

namespace quorvel {

// Where the page keeps the file, from the top of the source tree.
inline constexpr const char* kTypeScriptBindingsPath = "ui/src/bridge/command-bindings.generated.ts";

// The TypeScript module for `description`: the bridge's refusal texts as functions, the argument
// types and the commands as data (for checkers such as the tests' fake bridge), and one typed call
// per command (`create_task` → `createTask(listId: string, task: NewTask): Promise<TaskResult>`)
// over any caller. A run of arguments at the end that may be null may also be left out; a call
// leaves them out of the arguments it sends. Fails for a name or key that is not a plain
// identifier, or an answer or type that typescript_records does not declare.
tasks_core::Result<std::string> typescript_bindings(const tasks_core::JsonValue& description);

}  // namespace quorvel
