// Small text helpers: ASCII case folding, Unicode white-space trimming, UTF-8 repair, percent-decoding.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tasks_core {

// ASCII-only case handling; never locale dependent.
char ascii_lower(char c);
char ascii_upper(char c);
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
// True when both have the same length and are equal after ASCII lower-casing.
bool ascii_iequals(std::string_view a, std::string_view b);
bool ascii_istarts_with(std::string_view text, std::string_view prefix);

// Removes leading and trailing Unicode White_Space characters (U+0009..U+000D, U+0020, U+0085,
// U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000) from UTF-8 text.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
// Length in bytes of the Unicode White_Space character starting at byte `i` of UTF-8 text; 0 when
// the character there is not white space (or `i` is past the end).
std::size_t white_space_at(std::string_view text, std::size_t i);
// Removes only ASCII white space (space, tab, CR, LF, FF, VT).
std::string_view trim_ascii(std::string_view text);

bool is_valid_utf8(std::string_view bytes);
// Position of the first byte at or after `from` that is not ASCII (0x80 or above), or the text's
// size when there is none. Reads eight bytes at a time.
std::size_t find_non_ascii(std::string_view text, std::size_t from = 0);
// Length in bytes of the valid UTF-8 sequence starting at byte `i` (which must be inside the text);
// 0 when the bytes there are not one.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i);
// Decodes bytes as UTF-8, replacing each maximal invalid subpart with one U+FFFD.
std::string lossy_utf8(std::string_view bytes);
// Appends the UTF-8 form of the code point `cp` (at most U+10FFFF; the caller checks).
void append_utf8(std::string& out, char32_t cp);

// Decodes %XX escapes (either hex case); a '%' not followed by two hex digits stays as it is.
// The result is raw bytes (not checked for UTF-8).
std::string percent_decode(std::string_view text);

// Number of Unicode scalar values in valid UTF-8 text.
std::size_t utf8_length(std::string_view text);
// The first `count` characters (Unicode scalar values) of UTF-8 text; the whole text when shorter.
std::string_view utf8_prefix(std::string_view text, std::size_t count);

// True when the text holds a C0 control (U+0000..U+001F), DEL or a C1 control (U+0080..U+009F).
bool has_control_chars(std::string_view text);

}  // namespace tasks_core
