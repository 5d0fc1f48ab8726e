// Compact JSON text built by appending to a string: escaped strings, integers and literals, fast enough for whole-store files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tasks_core {

// Appends `text` as a JSON string. Quotation mark, reverse solidus and control characters are
// escaped (\b \f \n \r \t, others as \u00xx); every other character is written as its UTF-8 bytes.
// Invalid UTF-8 is replaced (one U+FFFD per maximal invalid subpart), so the result is always
// valid JSON. Writes the same bytes as nlohmann-json's compact dump of a valid UTF-8 string.
void append_json_string(std::string& out, std::string_view text);

// A string, or null.
void append_json_nullable(std::string& out, const std::optional<std::string>& text);

void append_json_int(std::string& out, std::int64_t value);
void append_json_uint(std::string& out, std::uint64_t value);
inline void append_json_bool(std::string& out, bool value) { out += value ? "true" : "false"; }

// An integer, or null.
void append_json_nullable(std::string& out, const std::optional<std::int64_t>& value);

}  // namespace tasks_core
