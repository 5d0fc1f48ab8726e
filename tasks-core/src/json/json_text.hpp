// Compact JSON text built by appending to a string: escaped strings, integers and literals, fast enough for whole-store files.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace tasks_core {

// Appends `text` as a JSON string. Quotation mark, reverse solidus and control characters are
// escaped (\b \f \n \r \t, others as \u00xx); every other character is written as its UTF-8 bytes.
// Invalid UTF-8 is replaced (one U+FFFD per maximal invalid subpart), so the result is always
// valid JSON. Writes the same bytes as nlohmann-json's compact dump of a valid UTF-8 string.
void append_json_string(std::string& out, std::string_view text);

// The top bits of those of the eight bytes at `at` that need a look of their own in a JSON string,
// as written or as read: quotation mark, reverse solidus, control character or byte of a
// multi-byte sequence (none set: the eight are plain). Tests the eight at once: each term sets a
// byte's top bit only when some byte of the word is of its kind (a byte of 0x80 or more is caught
// by the first, so the others may ignore it).
inline std::uint64_t json_special_bytes(const char* at) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kTops = 0x8080808080808080ULL;
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  const std::uint64_t quote = word ^ (kOnes * '"');
  const std::uint64_t backslash = word ^ (kOnes * '\\');
  const std::uint64_t special =
      word | (word - kOnes * 0x20) | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash);
  return special & kTops;
}

// How many of the eight bytes at `at` are plain before the first that needs a look of its own: 8
// when all are. A term's borrow can only mark bytes after a byte of its kind, so the lowest mark
// is exact (the bytes are read in memory order: little-endian machines only).
inline std::size_t json_plain_prefix(const char* at) {
  static_assert(std::endian::native == std::endian::little, "the marks are counted from the lowest byte");
  const std::uint64_t special = json_special_bytes(at);
  return special == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(special)) / 8;
}

// A string, or null.
void append_json_nullable(std::string& out, const std::optional<std::string>& text);

void append_json_int(std::string& out, std::int64_t value);
void append_json_uint(std::string& out, std::uint64_t value);
inline void append_json_bool(std::string& out, bool value) { out += value ? "true" : "false"; }

// An integer, or null.
void append_json_nullable(std::string& out, const std::optional<std::int64_t>& value);

}  // namespace tasks_core
