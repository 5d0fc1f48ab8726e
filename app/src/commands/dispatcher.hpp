// The one entry point of the pages' calls: looks the command up in the table and runs it, on the
// call or as a task, answering every call exactly once.
#pragma once

#include <optional>

#include "commands/command_call.hpp"
#include "commands/command_table.hpp"
#include "shell/shell_app.hpp"

namespace quorvel {

// Takes one call of a bridge row (Runs::Bridge): reads its arguments, runs its body over the call's
// bridge and answers before it returns, giving true; a call that came through no bridge is
// answered "{name} is not available here". Any other name gives false, the call left as it was.
bool dispatch_bridge_call(CommandCall& call);

// Takes one call. A name that is not in the command table (compared exactly) gives false and the
// call is left as it was, unanswered: the shell refuses it in its own words. Otherwise gives true:
// - a bridge row is taken by dispatch_bridge_call;
// - before the application state is registered (`shell.app()` none) the call is answered at once
//   with missing_state_message;
// - a row that runs on the call has read its arguments, run its body and answered before this
//   returns;
// - a row that runs as a task has been moved to a new task on the runtime, which reads the
//   arguments, runs the body and answers; this returns at once.
// The answer is the body's JSON text, or an error text: the first argument that cannot be read, the
// display text of the body's error, or, for a body that throws, "Command {name} failed: ...".
bool dispatch_command(const ShellApp& shell, CommandCall& call);

// Reads the call's arguments and runs the row's body on this thread; gives the reply to send.
CommandReply run_command(const CommandRow& row, const ShellApp& shell, const App& app, const CommandCall& call);

}  // namespace quorvel
