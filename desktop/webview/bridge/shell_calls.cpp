#include "bridge/shell_calls.hpp"

#include <nlohmann/json.hpp>

#include "capability.hpp"
#include "event_sink.hpp"

namespace quorvel {
namespace {

nlohmann::json member(std::string_view args_json, const char* key) {
  const nlohmann::json args = nlohmann::json::parse(args_json, nullptr, false);
  if (!args.is_object()) return nullptr;
  const auto it = args.find(key);
  return it == args.end() ? nlohmann::json() : *it;
}

}  // namespace

tasks_core::Result<std::string> read_listen_event(std::string_view args_json) {
  const nlohmann::json event = member(args_json, "event");
  if (!event.is_string() || !valid_event_name(event.get<std::string>())) {
    return tasks_core::CoreError::invalid(std::string(kListenCall) + " needs a valid event name");
  }
  return event.get<std::string>();
}

tasks_core::Result<std::uint64_t> read_unlisten_id(std::string_view args_json) {
  const nlohmann::json id = member(args_json, "id");
  if (!id.is_number_unsigned() || id.get<std::uint64_t>() == 0) {
    return tasks_core::CoreError::invalid(std::string(kUnlistenCall) + " needs a subscription id");
  }
  return id.get<std::uint64_t>();
}

tasks_core::Result<bool> read_theme_dark(std::string_view args_json) {
  const nlohmann::json dark = member(args_json, "dark");
  if (!dark.is_boolean()) return tasks_core::CoreError::invalid(std::string(kThemeCall) + " needs dark, true or false");
  return dark.get<bool>();
}

}  // namespace quorvel
