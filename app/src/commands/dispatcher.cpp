#include "commands/dispatcher.hpp"

#include <exception>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "commands/call_arguments.hpp"

namespace quorvel {

CommandReply run_command(const CommandRow& row, const ShellApp& shell, const App& app, const CommandCall& call) {
  try {
    auto arguments = read_call_arguments(row.name, call.arguments);
    if (!arguments.ok()) return {false, tasks_core::core_error_message(arguments.error())};
    const CommandContext context{shell, app, call.window};
    AnswerText answer = row.run(context, *arguments);
    if (!answer.ok()) return {false, tasks_core::core_error_message(answer.error())};
    return {true, std::move(answer).value()};
  } catch (const std::exception& e) {
    return {false, fmt::format("Command {} failed: {}", row.name, e.what())};
  } catch (...) {
    return {false, fmt::format("Command {} failed", row.name)};
  }
}

bool dispatch_command(const ShellApp& shell, CommandCall& call) {
  const CommandRow* row = find_command(call.name);
  if (!row) return false;

  const std::optional<App> app = shell.app();
  if (!app) {
    call.responder.answer_error(missing_state_message(row->name));
    return true;
  }
  if (row->runs == Runs::Call) {
    call.responder.answer(run_command(*row, shell, *app, call));
    return true;
  }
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
