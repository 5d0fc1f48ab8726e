// Command lines of the headless driver: a call to a named command read from one JSON line, and its answer line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "commands/command_call.hpp"

namespace quorvel::headless {

// {"id":<any JSON>,"call":"<command>","args":{...},"window":"<label>"}: "args" defaults to {} and
// "window" to "main". The arguments stay the line's own text, so that the dispatcher reads them
// as the page's bridge hands them over (a repeated key in them is refused there, not here).
struct CommandLineCall {
  nlohmann::ordered_json id;
  std::string name;
  std::string arguments;
  std::string window;
};

// Reads a command line; fails with CoreError::Invalid naming what is wrong with the line.
tasks_core::Result<CommandLineCall> read_command_line(std::string_view line);

// The raw text of the member `key` of the JSON object `object` (its top level only), or none when
// the text is not an object or holds no such member. The text is scanned, not parsed: a repeated
// key gives its first occurrence and the value is returned as written.
std::optional<std::string> raw_member(std::string_view object, std::string_view key);

// {"id":…,"ok":<result>} for a JSON answer, {"id":…,"error":"<text>"} for an error.
nlohmann::ordered_json answer_line(const nlohmann::ordered_json& id, const CommandReply& reply);

}  // namespace quorvel::headless
