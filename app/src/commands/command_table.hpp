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
#include "commands/callers.hpp"
#include "commands/command_context.hpp"
#include "commands/typescript_records.hpp"
#include "json/json_strict.hpp"

namespace quorvel {

// Where a body runs: on the thread that delivered the call (the main thread), before the dispatcher
// returns; or as a new task, which reads the arguments there and answers when it ends: on the
// runtime's workers, or on its network threads for a body that may wait for a server or for
// `sync_lock` (so that such waits never hold up a command that needs neither). A bridge row runs on
// the call too, over what the bridge keeps for its pages (BridgeContext), and is answered also
// before the application state is registered.
enum class Runs : std::uint8_t { Call, Task, Network, Bridge };

// A body's answer as the page receives it: JSON text, or the error whose display text it gets.
using AnswerText = tasks_core::Result<std::string>;

struct CommandRow {
  std::string_view name;
  Runs runs = Runs::Call;
  Callers callers = Callers::Main;  // the windows whose pages may call it
  // What the answer's JSON holds, for the page's bindings, from the body's type (answer_type_name):
  // a record's name ("Snapshot"), a list of one ("HistoryEntry[]"), "boolean", or "null".
  std::string answer;
  std::vector<ArgumentDecl> arguments;
  // Reads the declared arguments from the call's JSON object in their order (the first that fails
  // is the answer), runs the body and writes its answer: `run` for every row but a bridge row,
  // `run_on_bridge` for those.
  std::function<AnswerText(const CommandContext&, const tasks_core::JsonValue&)> run;
  std::function<AnswerText(const BridgeContext&, const tasks_core::JsonValue&)> run_on_bridge;
  // Declares the page's types of the answer and of the arguments (typescript_records.hpp).
  void (*declare_types)(TypeScriptRecords& records) = nullptr;
};

// Every row, in the order of the command list.
std::span<const CommandRow> command_table();

// The row of `name`, compared exactly (case matters); none for any other name.
const CommandRow* find_command(std::string_view name);

// The text a call of a name outside the table is refused with: "Command {name} not found".
std::string command_not_found_message(std::string_view name);

// The row's reading of its declared arguments and its call of the body, over the context C.
template <class C, class R, class... T>
std::function<AnswerText(const C&, const tasks_core::JsonValue&)> row_body(std::string_view name,
                                                                           Answer<R> (*body)(const C&, const T&...),
                                                                           Argument<T>... arguments) {
  return [name, body, declared = std::make_tuple(arguments...)](const C& context,
                                                                const tasks_core::JsonValue& json) -> AnswerText {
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
    Answer<R> answer = std::apply([&](auto&... value) { return body(context, *value...); }, values);
    if (!answer.ok()) return std::move(answer).error();
    return answer_json(*answer);
  };
}

// What each row declares from its body: what it answers, named after the body's answer type
// (answer_type_name), so a row cannot tell the page another, and the page's types to declare.
template <class R, class... T>
CommandRow declared_row(std::string_view name, Runs runs, Callers callers, Argument<T>... arguments) {
  CommandRow row{name, runs, callers, answer_type_name<R>(), {arguments.decl...}, {}, {}, nullptr};
  row.declare_types = [](TypeScriptRecords& records) {
    records.declare<R>(Crossing::Answer);
    (records.declare<T>(Crossing::Argument), ...);
  };
  return row;
}

// Builds a row from a body taking the typed values of `arguments`, in order.
template <class R, class... T>
CommandRow command_row(std::string_view name, Runs runs, Callers callers,
                       Answer<R> (*body)(const CommandContext&, const T&...), Argument<T>... arguments) {
  CommandRow row = declared_row<R>(name, runs, callers, arguments...);
  row.run = row_body(name, body, arguments...);
  return row;
}

// Builds a bridge row (Runs::Bridge) from a body over what the bridge keeps.
template <class R, class... T>
CommandRow bridge_row(std::string_view name, Callers callers, Answer<R> (*body)(const BridgeContext&, const T&...),
                      Argument<T>... arguments) {
  CommandRow row = declared_row<R>(name, Runs::Bridge, callers, arguments...);
  row.run_on_bridge = row_body(name, body, arguments...);
  return row;
}

}  // namespace quorvel
