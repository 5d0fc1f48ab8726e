#include "commands/connect_args.hpp"

#include "commands/call_arguments.hpp"

namespace quorvel {

namespace {

using tasks_core::CoreError;
using tasks_core::JsonValue;
using tasks_core::Result;

// The kind of a JSON value without the value itself.
std::string_view json_kind(const JsonValue& value) {
  switch (value.type()) {
    case JsonValue::value_t::null:
      return "null";
    case JsonValue::value_t::boolean:
      return "boolean";
    case JsonValue::value_t::number_integer:
    case JsonValue::value_t::number_unsigned:
      return "integer";
    case JsonValue::value_t::number_float:
      return "floating point";
    case JsonValue::value_t::string:
      return "string";
    case JsonValue::value_t::array:
      return "sequence";
    case JsonValue::value_t::object:
      return "map";
    default:
      return "unknown value";
  }
}

Result<std::string> read_password(const JsonValue& value) {
  if (!value.is_string())
    return CoreError::invalid("invalid type: " + std::string(json_kind(value)) + ", expected a string");
  return value.get_ref<const std::string&>();
}

}  // namespace

Result<ConnectArgs> read_connect_args(const JsonValue& value) {
  tasks_core::JsonFields fields(value, "an object with serverUrl, username and password");
  ConnectArgs args;
  args.server_url = fields.required("serverUrl", tasks_core::read_string);
  args.username = fields.required("username", tasks_core::read_string);
  args.password = fields.required("password", read_password);
  args.accept_invalid_certs = fields.value_or("acceptInvalidCerts", tasks_core::read_bool, false);
  if (!fields.ok()) return fields.error();
  return args;
}

Result<ConnectArgs> read_connect_call(bool state_available, std::string_view arguments_text) {
  if (!state_available) return CoreError::invalid(missing_state_message(kConnectCommand));
  auto arguments = read_call_arguments(kConnectCommand, arguments_text);
  if (!arguments.ok()) return std::move(arguments).error();
  return read_required_argument(kConnectCommand, *arguments, kConnectArgsKey, read_connect_args);
}

}  // namespace quorvel
