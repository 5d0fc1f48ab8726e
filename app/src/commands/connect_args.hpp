// The argument of the "connect" command (what the sign-in form sends) and how the bridge reads it.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "json/json_fields.hpp"
#include "json/json_strict.hpp"

namespace quorvel {

inline constexpr std::string_view kConnectCommand = "connect";
inline constexpr std::string_view kConnectArgsKey = "args";

struct ConnectArgs {
  std::string server_url;
  std::string username;
  std::string password;
  bool accept_invalid_certs = false;
};

constexpr auto field_list(const ConnectArgs*) {
  using enum tasks_core::FieldUse;
  using tasks_core::Field;
  return tasks_core::fields("ConnectArgs", Field{"serverUrl", &ConnectArgs::server_url, required},
                            Field{"username", &ConnectArgs::username, required},
                            Field{"password", &ConnectArgs::password, required},
                            Field{"acceptInvalidCerts", &ConnectArgs::accept_invalid_certs, when_set});
}

// Reads a ConnectArgs from its JSON object: "serverUrl", "username" and "password" are required
// texts; "acceptInvalidCerts" is an optional boolean (false when absent; null is refused); other
// keys are ignored. Failures are CoreError::Invalid with the JSON reader's description, such as
// "missing field `username`". A password of the wrong type is described by its type only, so that
// the text never carries it.
tasks_core::Result<ConnectArgs> read_connect_args(const tasks_core::JsonValue& value);

// What the command bridge does before "connect" runs: with the application state present (or not)
// and the call's JSON text of named arguments, reads the argument `args`. Failures are
// CoreError::Invalid with the bridge's text (see call_arguments.hpp), and connect must not run.
tasks_core::Result<ConnectArgs> read_connect_call(bool state_available, std::string_view arguments_text);

}  // namespace quorvel
