// The table of the 28 commands the pages may call: name, where the body runs, the arguments it
// declares (read in this order) and the body.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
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
  std::vector<ArgumentDecl> arguments;
  // Reads the declared arguments from the call's JSON object in their order (the first that fails
  // is the answer) and runs the body.
  std::function<CommandAnswer(const CommandContext&, const tasks_core::JsonValue&)> run;
};

// Every row, in the order of the command list.
std::span<const CommandRow> command_table();

// The row of `name`, compared exactly (case matters); none for any other name.
const CommandRow* find_command(std::string_view name);

// Builds a row from a body taking the typed values of `arguments`, in order.
template <class... T>
CommandRow command_row(std::string_view name, Runs runs, CommandAnswer (*body)(const CommandContext&, const T&...),
                       Argument<T>... arguments) {
  CommandRow row{name, runs, {arguments.decl...}, {}};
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
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (read_one(std::get<I>(values), std::get<I>(declared)), ...);
    }(std::index_sequence_for<T...>{});
    if (failure) return std::move(*failure);
    return std::apply([&](auto&... value) { return body(context, *value...); }, values);
  };
  return row;
}

}  // namespace quorvel
