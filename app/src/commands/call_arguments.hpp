// Taking a command's arguments apart as the command bridge does: the call's JSON object, one member
// per argument key, and the bridge's texts for arguments it cannot read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.hpp"
#include "json/json_strict.hpp"

namespace quorvel {

// Invalid argument "{key}" for command {command}: {description}
std::string invalid_args_message(std::string_view command, std::string_view key, std::string_view description);
// Command {command} is missing the required argument "{key}"
std::string missing_key_message(std::string_view command, std::string_view key);
// Command {command} cannot run: the application state is not available
std::string missing_state_message(std::string_view command);

// The arguments of one call: the JSON object of named arguments, read strictly (no repeated key at
// any depth). A text that cannot be read fails with CoreError::Invalid carrying the bridge's text;
// when the fault lies inside one member (or is a repeat of a member's key) the text names that
// member as the argument key, otherwise it reads
// "Invalid arguments for command {command}: {description}".
tasks_core::Result<tasks_core::JsonValue> read_call_arguments(std::string_view command, std::string_view text);

// Reads the required argument `key` of `arguments` with `read` (a reader answering Result<T> for a
// JSON value). Failures are CoreError::Invalid with the bridge's text: missing_key_message when the
// key is absent, invalid_args_message with the reader's description when the value does not read.
template <class F>
tasks_core::Result<tasks_core::json_read_t<F>> read_required_argument(std::string_view command,
                                                                      const tasks_core::JsonValue& arguments,
                                                                      std::string_view key, F read) {
  const auto member = arguments.is_object() ? arguments.find(key) : arguments.end();
  if (!arguments.is_object() || member == arguments.end()) {
    return tasks_core::CoreError::invalid(missing_key_message(command, key));
  }
  auto value = read(*member);
  if (!value.ok()) {
    return tasks_core::CoreError::invalid(
        invalid_args_message(command, key, tasks_core::core_error_message(value.error())));
  }
  return std::move(value).value();
}

// Reads the argument `key` of `arguments` that may be null: absent or null gives none, any other
// value goes to `read` (failures as read_required_argument's).
template <class F>
tasks_core::Result<std::optional<tasks_core::json_read_t<F>>> read_nullable_argument(
    std::string_view command, const tasks_core::JsonValue& arguments, std::string_view key, F read) {
  using Value = std::optional<tasks_core::json_read_t<F>>;
  if (!arguments.is_object()) return Value{};
  const auto member = arguments.find(key);
  if (member == arguments.end() || member->is_null()) return Value{};
  auto value = read(*member);
  if (!value.ok()) {
    return tasks_core::CoreError::invalid(
        invalid_args_message(command, key, tasks_core::core_error_message(value.error())));
  }
  return Value(std::move(value).value());
}

}  // namespace quorvel
