#include "commands/command_description.hpp"

#include <array>
#include <utility>

#include "commands/command_table.hpp"

namespace quorvel {

namespace {

using tasks_core::CoreError;
using tasks_core::JsonValue;

constexpr std::array kArgumentTypes{
    ArgumentType::Text,
    ArgumentType::NullableText,
    ArgumentType::Boolean,
    ArgumentType::Unsigned64,
    ArgumentType::NullableUnsigned32,
    ArgumentType::TextList,
    ArgumentType::ConnectArgs,
    ArgumentType::NewTask,
    ArgumentType::TaskPatch,
    ArgumentType::TaskUpdates,
    ArgumentType::Resolution,
    ArgumentType::SettingsPatch,
};

// Runs the reader of `argument` on an empty call and on values of the wrong type.
template <class T>
tasks_core::Result<ArgumentReading> probe(const Argument<T>& argument) {
  ArgumentReading reading;
  reading.required = !argument.read("c", JsonValue::object(), "k").ok();
  // No reader takes both a boolean and a string.
  for (const JsonValue& value : {JsonValue(true), JsonValue("x")}) {
    auto read = argument.read("c", JsonValue{{"k", value}}, "k");
    if (read.ok()) continue;
    const std::string text = tasks_core::core_error_message(read.error());
    const std::string_view marker = ", expected ";
    const auto at = text.rfind(marker);
    if (at == std::string::npos) return CoreError::internal("a reader's refusal names nothing it expects: " + text);
    reading.expected = text.substr(at + marker.size());
    return reading;
  }
  return CoreError::internal("a reader takes both a boolean and a string");
}

// A bridge text with `parts` (placeholder, the value given to make the text) put back as placeholders.
tasks_core::Result<std::string> with_placeholders(
    std::string text, std::initializer_list<std::pair<std::string_view, std::string_view>> parts) {
  for (const auto& [placeholder, value] : parts) {
    const auto at = text.find(value);
    if (at == std::string::npos) return CoreError::internal(text + " leaves out " + std::string(placeholder));
    text.replace(at, value.size(), placeholder);
  }
  return text;
}

// The bridge's texts for a call refused before its body runs, as the readers write them.
tasks_core::Result<JsonValue> messages() {
  const std::string_view command = "@command@";
  const std::string_view key = "@key@";
  const Argument<std::string> text = arg::text(key);
  const auto left_out = text.read(command, JsonValue::object(), key);
  const auto mistyped = text.read(command, JsonValue{{std::string(key), true}}, key);
  if (left_out.ok() || mistyped.ok()) return CoreError::internal("the text reader took what it must refuse");
  const std::string missing = tasks_core::core_error_message(left_out.error());
  const std::string invalid = tasks_core::core_error_message(mistyped.error());
  auto reading = argument_reading(ArgumentType::Text);
  if (!reading.ok()) return std::move(reading).error();
  const std::string description =
      tasks_core::core_error_message(tasks_core::json_invalid_type(JsonValue(true), reading->expected));
  auto not_found = with_placeholders(command_not_found_message(command), {{"{name}", command}});
  const std::string_view window = "@window@";
  auto not_allowed =
      with_placeholders(not_allowed_message(command, window), {{"{name}", command}, {"{window}", window}});
  auto missing_text = with_placeholders(missing, {{"{command}", command}, {"{key}", key}});
  auto invalid_text =
      with_placeholders(invalid, {{"{command}", command}, {"{key}", key}, {"{description}", description}});
  for (const auto* made : {&not_found, &not_allowed, &missing_text, &invalid_text}) {
    if (!made->ok()) return made->error();
  }
  JsonValue out = JsonValue::object();
  out["commandNotFound"] = *not_found;
  out["notAllowed"] = *not_allowed;
  out["missingArgument"] = *missing_text;
  out["invalidArgument"] = *invalid_text;
  return out;
}

std::string_view runs_name(Runs runs) {
  switch (runs) {
    case Runs::Call:
      return "call";
    case Runs::Task:
      return "task";
    case Runs::Network:
      return "network";
    case Runs::Bridge:
      return "bridge";
  }
  return "";
}

}  // namespace

std::span<const ArgumentType> argument_types() { return kArgumentTypes; }

std::string_view argument_type_name(ArgumentType type) {
  switch (type) {
    case ArgumentType::Text:
      return "text";
    case ArgumentType::NullableText:
      return "nullableText";
    case ArgumentType::Boolean:
      return "boolean";
    case ArgumentType::Unsigned64:
      return "unsigned64";
    case ArgumentType::NullableUnsigned32:
      return "nullableUnsigned32";
    case ArgumentType::TextList:
      return "textList";
    case ArgumentType::ConnectArgs:
      return "connectArgs";
    case ArgumentType::NewTask:
      return "newTask";
    case ArgumentType::TaskPatch:
      return "taskPatch";
    case ArgumentType::TaskUpdates:
      return "taskUpdates";
    case ArgumentType::Resolution:
      return "resolution";
    case ArgumentType::SettingsPatch:
      return "settingsPatch";
  }
  return "";
}

tasks_core::Result<ArgumentReading> argument_reading(ArgumentType type) {
  const std::string_view key = "k";
  switch (type) {
    case ArgumentType::Text:
      return probe(arg::text(key));
    case ArgumentType::NullableText:
      return probe(arg::nullable_text(key));
    case ArgumentType::Boolean:
      return probe(arg::boolean(key));
    case ArgumentType::Unsigned64:
      return probe(arg::unsigned64(key));
    case ArgumentType::NullableUnsigned32:
      return probe(arg::nullable_unsigned32(key));
    case ArgumentType::TextList:
      return probe(arg::text_list(key));
    case ArgumentType::ConnectArgs:
      return probe(arg::connect_args(key));
    case ArgumentType::NewTask:
      return probe(arg::new_task(key));
    case ArgumentType::TaskPatch:
      return probe(arg::task_patch(key));
    case ArgumentType::TaskUpdates:
      return probe(arg::task_updates(key));
    case ArgumentType::Resolution:
      return probe(arg::resolution(key));
    case ArgumentType::SettingsPatch:
      return probe(arg::settings_patch(key));
  }
  return CoreError::internal("an argument type without a reader");
}

tasks_core::Result<JsonValue> command_description() {
  JsonValue out = JsonValue::object();
  auto texts = messages();
  if (!texts.ok()) return std::move(texts).error();
  out["messages"] = std::move(texts).value();
  // Built apart: the members of an ordered JSON object move when one is added.
  JsonValue types = JsonValue::object();
  for (const ArgumentType type : argument_types()) {
    auto reading = argument_reading(type);
    if (!reading.ok()) return std::move(reading).error();
    types[std::string(argument_type_name(type))] = {{"required", reading->required}, {"expected", reading->expected}};
  }
  JsonValue commands = JsonValue::array();
  for (const CommandRow& row : command_table()) {
    JsonValue arguments = JsonValue::array();
    for (const ArgumentDecl& decl : row.arguments) {
      const std::string type(argument_type_name(decl.type));
      arguments.push_back({{"key", decl.key}, {"type", type}, {"required", types.at(type).at("required")}});
    }
    JsonValue windows = JsonValue::array();
    for (const std::string_view window : caller_windows(row.callers)) windows.push_back(window);
    commands.push_back({{"name", row.name},
                        {"runs", runs_name(row.runs)},
                        {"windows", windows},
                        {"answer", row.answer},
                        {"arguments", std::move(arguments)}});
  }
  out["argumentTypes"] = std::move(types);
  out["commands"] = std::move(commands);
  return out;
}

}  // namespace quorvel
