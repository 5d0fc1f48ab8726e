// The one list of the commands the pages may call: name, where the body runs, what it answers, the
// arguments it declares (read in this order) and the body. The capability check and the page's
// typed bindings (ui/src/bridge/command-bindings.generated.ts) are derived from it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "commands/argument_types.hpp"
#include "commands/command_context.hpp"
#include "json/json_strict.hpp"

namespace quorvel {

// Where a body runs: on the thread that delivered the call (the main thread), before the dispatcher
// returns; or as a new task, which reads the arguments there and answers when it ends: on the
// runtime's workers, or on its network threads for a body that may wait for a server or for
// `sync_lock` (so that such waits never hold up a command that needs neither).
enum class Runs : std::uint8_t { Call, Task, Network };

struct CommandRow {
  std::string_view name;
  Runs runs = Runs::Call;
  // What the answer's JSON holds, for the page's bindings: a record as the page's records name it
  // ("Snapshot"), a list of one ("HistoryEntry[]"), "boolean", or "null"; empty when not told.
  std::string_view answer;
  std::vector<ArgumentDecl> arguments;
  // Reads the declared arguments from the call's JSON object in their order (the first that fails
  // is the answer) and runs the body.
  std::function<CommandAnswer(const CommandContext&, const tasks_core::JsonValue&)> run;
};

// Every row, in the order of the command list.
std::span<const CommandRow> command_table();

// The row of `name`, compared exactly (case matters); none for any other name.
const CommandRow* find_command(std::string_view name);

// The text a call of a name outside the table is refused with: "Command {name} not found".
std::string command_not_found_message(std::string_view name);

// Builds a row answering `answer` from a body taking the typed values of `arguments`, in order.
template <class... T>
CommandRow command_row(std::string_view name, Runs runs, std::string_view answer,
                       CommandAnswer (*body)(const CommandContext&, const T&...), Argument<T>... arguments) {
  CommandRow row{name, runs, answer, {arguments.decl...}, {}};
  row.run = [name, body, declared = std::make_tuple(arguments...)](const CommandContext& context,
                                                                   const tasks_core::JsonValue& json) -> CommandAnswer {
    std::tuple<std::optional<T>...> values;
    std::optional<tasks_core::CoreError> failure;
    auto read_one = [&](auto& slot, const auto& argument) {
      if (failure) return;
      auto value = argument.read(name, json, argument.decl.key);
      if (value.ok()) {
        slot.emplace(std::move(value).value());
      } else {
        failure = std::move(value).error();
      }
    };
    [&]<std::size_t... I>(std::index_sequence<I...>) { (read_one(std::get<I>(values), std::get<I>(declared)), ...); }
    (std::index_sequence_for<T...>{});
    if (failure) return std::move(*failure);
    return std::apply([&](auto&... value) { return body(context, *value...); }, values);
  };
  return row;
}

// The same without telling what the body answers.
template <class... T>
CommandRow command_row(std::string_view name, Runs runs, CommandAnswer (*body)(const CommandContext&, const T&...),
                       Argument<T>... arguments) {
  return command_row(name, runs, std::string_view(), body, arguments...);
}

}  // namespace quorvel
