// The server side of the list commands: the MKCALENDAR and PROPPATCH bodies, byte for byte, and how a
// PROPPATCH multistatus answer tells which property changes the server refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace quorvel::commands {

// The MKCALENDAR body of a new task list: eight lines joined by LF, no LF after the last. The name
// goes in escaped as it is given (the caller trims it); the colour element holds server_color of
// `color`, and with no colour line 5 is four spaces alone.
std::string mkcalendar_body(std::string_view name, const std::optional<std::string>& color);

// The PROPPATCH body that renames and/or recolours a list: two lines joined by LF, the displayname
// element when a name is given, then the colour element when a colour is given. None when neither.
std::optional<std::string> proppatch_body(const std::optional<std::string>& name,
                                          const std::optional<std::string>& color);

// Reads a 207 answer to PROPPATCH. Every propstat status (and a response's own status) must lie in
// 200..299; otherwise answers the refusing status: the first that is not 424 Failed Dependency, else
// 424. None when everything was applied. A body that does not read as a multistatus, or a propstat
// whose status does not read, is CoreError::Unexpected.
tasks_core::Result<std::optional<std::uint16_t>> proppatch_refusal(std::string_view multistatus);

}  // namespace quorvel::commands
