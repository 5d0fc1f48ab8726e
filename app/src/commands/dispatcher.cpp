/*
 * Routes each page call to its command row. Bridge rows run over the call's bridge, Runs::Call
 * rows run on the calling thread, and every other row is moved into a task on the runtime, either
 * the network pool or the general one. Each path that takes a call sends the row's body through
 * run_guarded. That function turns an argument error, a body error or any thrown exception into a
 * failed CommandReply, so the responder is given exactly one answer.
 */
#include "commands/dispatcher.hpp"

#include <exception>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "commands/call_arguments.hpp"

namespace quorvel {

namespace {

// Reads the call's arguments and runs `run` over them; gives the reply to send.
template <class Run>
CommandReply run_guarded(const CommandRow& row, const CommandCall& call, const Run& run) {
  // Argument reading and the body both sit inside the try, so an exception from either becomes a
  // reply instead of leaving the call unanswered.
  try {
    auto arguments = read_call_arguments(row.name, call.arguments);
    if (!arguments.ok()) return {false, tasks_core::core_error_message(arguments.error())};
    AnswerText answer = run(*arguments);
    if (!answer.ok()) return {false, tasks_core::core_error_message(answer.error())};
    return {true, std::move(answer).value()};
  } catch (const std::exception& e) {
    return {false, fmt::format("Command {} failed: {}", row.name, e.what())};
  } catch (...) {
    // A thrown value that is not a std::exception has no what(), so only the command name is
    // reported.
    return {false, fmt::format("Command {} failed", row.name)};
  }
}

}  // namespace

CommandReply run_command(const CommandRow& row, const ShellApp& shell, const App& app, const CommandCall& call) {
  return run_guarded(row, call, [&](const tasks_core::JsonValue& arguments) {
    // The bridge is passed as a raw pointer that is null for a call that came through no bridge.
    const CommandContext context{shell, app, call.window, call.bridge.get()};
    return row.run(context, arguments);
  });
}

bool dispatch_bridge_call(CommandCall& call) {
  const CommandRow* row = find_command(call.name);
  // Returning false here leaves the call untouched, so dispatch_command can look the name up again
  // for non-bridge rows.
  if (!row || row->runs != Runs::Bridge) return false;
  if (!call.bridge) {
    call.responder.answer_error(std::string(row->name) + " is not available here");
    return true;
  }
  call.responder.answer(run_guarded(*row, call, [&](const tasks_core::JsonValue& arguments) {
    const BridgeContext context{*call.bridge, call.window};
    return row->run_on_bridge(context, arguments);
  }));
  return true;
}

bool dispatch_command(const ShellApp& shell, CommandCall& call) {
  // Bridge rows are tried first because they run before, and without, the application state.
  if (dispatch_bridge_call(call)) return true;
  const CommandRow* row = find_command(call.name);
  if (!row) return false;

  // The task below captures a copy of this App, so it runs against the state seen at dispatch
  // time.
  const std::optional<App> app = shell.app();
  if (!app) {
    call.responder.answer_error(missing_state_message(row->name));
    return true;
  }
  if (row->runs == Runs::Call) {
    call.responder.answer(run_command(*row, shell, *app, call));
    return true;
  }
  // After this move the caller's `call` is emptied; the shared_ptr lets every copy of the task
  // refer to the one call that gets answered.
  auto moved = std::make_shared<CommandCall>(std::move(call));
  auto task = [row, shell, app = *app, moved] { moved->responder.answer(run_command(*row, shell, app, *moved)); };
  if (row->runs == Runs::Network) {
    shell.runtime().spawn_network(std::move(task));
  } else {
    shell.runtime().spawn(std::move(task));
  }
  return true;
}

}  // namespace quorvel
