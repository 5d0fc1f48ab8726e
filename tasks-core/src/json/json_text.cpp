/*
 * Appends JSON fragments to a caller's string. Strings are scanned in one pass that copies plain
 * runs in bulk and escapes only the bytes that need it; if that pass meets invalid UTF-8, it
 * starts again over a lossy UTF-8 copy. Integers go through std::to_chars, and the nullable
 * overloads write null for an empty optional.
 */
#include "json/json_text.hpp"

#include <charconv>

#include "text/text.hpp"

namespace tasks_core {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Escapes valid UTF-8 text; answers false (with `out` partly written) at the first invalid byte.
bool append_escaped(std::string& out, std::string_view text) {
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  while (i < text.size()) {
    // Eight plain bytes at a time while they last, up to the first that is not.
    while (i + 8 <= text.size()) {
      const std::size_t plain = json_plain_prefix(text.data() + i);
      i += plain;
      if (plain < 8) break;
    }
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      ++i;
      continue;
    }
    // A valid multi-byte sequence stays in the pending run and is copied later. An invalid one
    // stops the scan so the caller can start over.
    if (c >= 0x80) {
      const std::size_t length = utf8_sequence_length(text, i);
      if (length == 0) return false;
      i += length;
      continue;
    }
    // Flushes the plain bytes before this one so the escape lands in document order.
    out.append(text.data() + run, i - run);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(escape, sizeof escape);
      }
    }
    ++i;
    run = i;
  }
  out.append(text.data() + run, text.size() - run);
  return true;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  out += '"';
  if (!append_escaped(out, text)) {
    // Drops the partial output but keeps the opening quotation mark, so the retry writes the whole
    // string afresh.
    out.resize(start + 1);
    append_escaped(out, lossy_utf8(text));
  }
  out += '"';
}

void append_json_nullable(std::string& out, const std::optional<std::string>& text) {
  if (text) {
    append_json_string(out, *text);
  } else {
    out += "null";
  }
}

void append_json_int(std::string& out, std::int64_t value) {
  // 24 bytes hold the longest result, 20 characters such as -9223372036854775808, so to_chars
  // always has room.
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, static_cast<std::size_t>(end - buffer));
}

void append_json_uint(std::string& out, std::uint64_t value) {
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, static_cast<std::size_t>(end - buffer));
}

void append_json_nullable(std::string& out, const std::optional<std::int64_t>& value) {
  if (value) {
    append_json_int(out, *value);
  } else {
    out += "null";
  }
}

}  // namespace tasks_core
