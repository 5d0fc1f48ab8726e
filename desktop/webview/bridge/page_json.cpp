#include "bridge/page_json.hpp"

#include "text/text.hpp"

namespace quorvel {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_escape(std::string& out, char32_t unit) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

char32_t decode(std::string_view text, std::size_t at, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  switch (length) {
    case 2:
      return (char32_t{byte(0)} & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
      return (char32_t{byte(0)} & 0x0F) << 12 | (char32_t{byte(1)} & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
      return (char32_t{byte(0)} & 0x07) << 18 | (char32_t{byte(1)} & 0x3F) << 12 | (char32_t{byte(2)} & 0x3F) << 6 |
             (byte(3) & 0x3F);
  }
}

}  // namespace

std::optional<std::string> ascii_json(std::string_view json) {
  if (tasks_core::find_non_ascii(json) == json.size()) return std::nullopt;

  std::string lossy;
  if (!tasks_core::is_valid_utf8(json)) {
    lossy = tasks_core::lossy_utf8(json);
    json = lossy;
  }
  std::string out;
  out.reserve(json.size() + json.size() / 4);
  std::size_t i = 0;
  while (i < json.size()) {
    const std::size_t run_end = tasks_core::find_non_ascii(json, i);
    out.append(json, i, run_end - i);
    i = run_end;
    if (i == json.size()) break;
    const std::size_t length = tasks_core::utf8_sequence_length(json, i);
    const char32_t cp = decode(json, i, length);
    if (cp > 0xFFFF) {
      append_escape(out, 0xD800 + ((cp - 0x10000) >> 10));
      append_escape(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      append_escape(out, cp);
    }
    i += length;
  }
  return out;
}

}  // namespace quorvel
