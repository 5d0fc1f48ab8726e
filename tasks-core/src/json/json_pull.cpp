#include "json/json_pull.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include <fmt/format.h>

#include "json/json_text.hpp"
#include "text/text.hpp"

namespace tasks_core {

namespace {

constexpr std::size_t kMaxDepth = 128;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

JsonPull::JsonPull(std::string_view text) : text_(text) {
  if (text_.size() >= 3 && text_.compare(0, 3, "\xEF\xBB\xBF") == 0) syntax_error("unexpected byte order mark");
}

void JsonPull::skip_space() {
  while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
}

bool JsonPull::fail(std::string message) {
  if (failed_) return false;
  failed_ = true;
  // A message quotes what it met, which may be a value of any length: it keeps the start.
  constexpr std::size_t kMaxMessageBytes = 256;
  if (message.size() > kMaxMessageBytes) {
    std::size_t cut = kMaxMessageBytes;
    while (cut > 0 && (static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80) --cut;
    message.resize(cut);
    message += "\u2026";
  }
  error_message_ = std::move(message);
  error_pos_ = pos_;
  error_.clear();
  return false;
}

const std::string& JsonPull::error() const {
  // The place is counted only when asked for: a reader that rewinds past failures never pays for
  // a walk over the text before each of them.
  if (failed_ && error_.empty()) {
    std::size_t line = 1;
    std::size_t line_start = 0;
    const std::size_t end = error_pos_ < text_.size() ? error_pos_ : text_.size();
    for (std::size_t i = 0; i < end; ++i) {
      if (text_[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    // Columns count from 1 at the byte where the fault lies; at the end of the text, the last byte.
    const std::size_t column = error_pos_ < text_.size() ? error_pos_ - line_start + 1 : end - line_start;
    error_ = fmt::format("{} at line {} column {}", error_message_, line, column);
  }
  return error_;
}

JsonPull::Mark JsonPull::mark() {
  skip_space();
  return Mark{pos_, started_.size()};
}

void JsonPull::rewind(const Mark& mark) {
  failed_ = false;
  error_.clear();
  error_message_.clear();
  pos_ = mark.pos;
  if (started_.size() > mark.depth) started_.resize(mark.depth);
}

std::string_view JsonPull::text_since(const Mark& mark) const { return text_.substr(mark.pos, pos_ - mark.pos); }

bool JsonPull::syntax_error(std::string_view what) { return fail(std::string(what)); }

JsonPull::Kind JsonPull::peek() {
  if (failed_) return Kind::Invalid;
  skip_space();
  if (pos_ >= text_.size()) return Kind::End;
  switch (text_[pos_]) {
    case 'n':
      return Kind::Null;
    case 't':
    case 'f':
      return Kind::Bool;
    case '"':
      return Kind::String;
    case '[':
      return Kind::Array;
    case '{':
      return Kind::Object;
    default:
      return text_[pos_] == '-' || is_digit(text_[pos_]) ? Kind::Number : Kind::Invalid;
  }
}

std::string JsonPull::describe_next() {
  switch (peek()) {
    case Kind::Null:
      return parse_literal("null") ? "null" : std::string();
    case Kind::Bool: {
      bool value = text_[pos_] == 't';
      return parse_literal(value ? "true" : "false") ? fmt::format("boolean `{}`", value) : std::string();
    }
    case Kind::String: {
      std::string value;
      return parse_string(value) ? fmt::format("string \"{}\"", value) : std::string();
    }
    case Kind::Number: {
      Number number;
      if (!parse_number(number)) return {};
      if (number.form == Number::Form::Float) return fmt::format("floating point `{}`", number.text);
      return fmt::format("integer `{}`", number.text);
    }
    case Kind::Array:
      return "sequence";
    case Kind::Object:
      return "map";
    case Kind::End:
    case Kind::Invalid:
      break;
  }
  return {};
}

bool JsonPull::fail_type(std::string_view expected) {
  if (failed_) return false;
  const Kind kind = peek();
  if (kind == Kind::End) return syntax_error("EOF while parsing a value");
  if (kind == Kind::Invalid) return syntax_error("expected value");
  const std::size_t at = pos_;
  std::string found = describe_next();
  if (failed_) return false;  // the value itself was malformed
  pos_ = at;
  return fail(fmt::format("invalid type: {}, expected {}", found, expected));
}

bool JsonPull::open(char bracket, std::string_view expected) {
  if (failed_) return false;
  skip_space();
  if (pos_ >= text_.size() || text_[pos_] != bracket) return fail_type(expected);
  if (started_.size() >= kMaxDepth) return syntax_error("recursion limit exceeded");
  ++pos_;
  started_.push_back(false);
  return true;
}

bool JsonPull::begin_object(std::string_view expected) { return open('{', expected); }
bool JsonPull::begin_array(std::string_view expected) { return open('[', expected); }

bool JsonPull::separator(char closing, bool& more) {
  more = false;
  if (failed_) return false;
  if (started_.empty()) return fail("no open object or array");
  const bool object = closing == '}';
  skip_space();
  if (pos_ >= text_.size()) return syntax_error(object ? "EOF while parsing an object" : "EOF while parsing a list");
  if (text_[pos_] == closing) {
    ++pos_;
    started_.pop_back();
    return true;
  }
  if (started_.back()) {
    if (text_[pos_] != ',') return syntax_error(object ? "expected `,` or `}`" : "expected `,` or `]`");
    ++pos_;
    skip_space();
    if (pos_ >= text_.size()) return syntax_error(object ? "EOF while parsing an object" : "EOF while parsing a list");
    if (text_[pos_] == closing) return syntax_error("trailing comma");
  }
  started_.back() = true;
  more = true;
  return true;
}

bool JsonPull::next_member(std::string& key) {
  bool more = false;
  if (!separator('}', more) || !more) return false;
  if (text_[pos_] != '"') return syntax_error("key must be a string");
  key.clear();
  if (!parse_string(key)) return false;
  skip_space();
  if (pos_ >= text_.size()) return syntax_error("EOF while parsing an object");
  if (text_[pos_] != ':') return syntax_error("expected `:`");
  ++pos_;
  return true;
}

bool JsonPull::next_element() {
  bool more = false;
  return separator(']', more) && more;
}

bool JsonPull::parse_escape(std::string& out) {
  // At the reverse solidus.
  if (pos_ + 1 >= text_.size()) {
    pos_ = text_.size();
    return syntax_error("EOF while parsing a string");
  }
  const char c = text_[pos_ + 1];
  pos_ += 2;
  switch (c) {
    case '"':
      out += '"';
      return true;
    case '\\':
      out += '\\';
      return true;
    case '/':
      out += '/';
      return true;
    case 'b':
      out += '\b';
      return true;
    case 'f':
      out += '\f';
      return true;
    case 'n':
      out += '\n';
      return true;
    case 'r':
      out += '\r';
      return true;
    case 't':
      out += '\t';
      return true;
    case 'u':
      break;
    default:
      --pos_;
      return syntax_error("invalid escape");
  }
  const auto hex4 = [&](char32_t& unit) {
    if (pos_ + 4 > text_.size()) {
      pos_ = text_.size();
      return syntax_error("EOF while parsing a string");
    }
    unit = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const int digit = hex_value(text_[pos_]);
      if (digit < 0) return syntax_error("invalid escape");
      unit = unit * 16 + static_cast<char32_t>(digit);
      ++pos_;
    }
    return true;
  };
  char32_t unit = 0;
  if (!hex4(unit)) return false;
  if (unit >= 0xDC00 && unit <= 0xDFFF) return syntax_error("lone trailing surrogate in hex escape");
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    if (pos_ + 1 >= text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
      return syntax_error("lone leading surrogate in hex escape");
    }
    pos_ += 2;
    char32_t low = 0;
    if (!hex4(low)) return false;
    if (low < 0xDC00 || low > 0xDFFF) return syntax_error("lone leading surrogate in hex escape");
    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }
  append_utf8(out, unit);
  return true;
}

std::size_t JsonPull::escaped_size_bound(std::size_t from) const {
  // Up to the closing quotation mark: the first one after an even number of backslashes (or the
  // end of the text). Each escape is then counted at what it decodes to at most: one byte for a
  // two-character escape, three for the six characters of \uXXXX. The string is allocated once at
  // about its final size: a text full of escapes (a calendar object's CRLFs) is neither grown step
  // by step nor kept with room to spare.
  const std::size_t size = text_.size();
  std::size_t end = size;
  for (std::size_t at = from; at < size;) {
    const void* quote = std::memchr(text_.data() + at, '"', size - at);
    if (quote == nullptr) break;
    const std::size_t q = static_cast<std::size_t>(static_cast<const char*>(quote) - text_.data());
    std::size_t backslashes = 0;
    while (q - backslashes > from && text_[q - backslashes - 1] == '\\') ++backslashes;
    if (backslashes % 2 == 0) {
      end = q;
      break;
    }
    at = q + 1;
  }
  std::size_t saved = 0;
  for (std::size_t at = from; at < end;) {
    const void* backslash = std::memchr(text_.data() + at, '\\', end - at);
    if (backslash == nullptr) break;
    const std::size_t b = static_cast<std::size_t>(static_cast<const char*>(backslash) - text_.data());
    const bool hex = b + 1 < end && text_[b + 1] == 'u';
    saved += hex ? 3 : 1;
    at = b + (hex ? 6 : 2);
  }
  return (end - from) - std::min(saved, end - from);
}

bool JsonPull::parse_string(std::string& out) {
  // At the opening quotation mark. A string without escapes is copied in one piece at its end.
  ++pos_;
  const std::size_t start = pos_;
  const std::size_t size = text_.size();
  while (pos_ < size) {
    // Eight plain bytes at a time while they last, up to the first that is not; then that one
    // (with the sequence it starts), or near the end a byte at a time.
    while (pos_ + 8 <= size) {
      const std::size_t plain = json_plain_prefix(text_.data() + pos_);
      pos_ += plain;
      if (plain < 8) break;
    }
    const std::size_t stop = std::min(size, pos_ + 1);
    while (pos_ < stop) {
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
        ++pos_;
        continue;
      }
      if (c == '"') {
        out.append(text_.data() + start, pos_ - start);
        ++pos_;
        return true;
      }
      if (c == '\\') return parse_escaped_string(out, start);
      if (c < 0x20) return syntax_error("control character (\\u0000-\\u001F) found while parsing a string");
      const std::size_t length = utf8_sequence_length(text_, pos_);
      if (length == 0) return syntax_error("invalid unicode code point");
      pos_ += length;
    }
  }
  return syntax_error("EOF while parsing a string");
}

bool JsonPull::parse_escaped_string(std::string& out, std::size_t start) {
  // At the first reverse solidus of the string that starts at `start`. The string's bytes are
  // written straight into room made for all of them at once (see escaped_size_bound), which is cut
  // to what was written at the closing quotation mark. Only a string the reader then refuses can
  // need more (the bound counts escapes that turn out not to be any): its room grows, so that it
  // fails where and as it would otherwise.
  const std::size_t base = out.size();
  out.resize(base + escaped_size_bound(start));
  char* w = out.data() + base;
  char* limit = out.data() + out.size();
  const auto room = [&](std::size_t bytes) {
    if (static_cast<std::size_t>(limit - w) >= bytes) return;
    const std::size_t written = static_cast<std::size_t>(w - out.data());
    out.resize(written + bytes + 16);
    w = out.data() + written;
    limit = out.data() + out.size();
  };
  room(pos_ - start);
  std::memcpy(w, text_.data() + start, pos_ - start);
  w += pos_ - start;
  const std::size_t size = text_.size();
  while (pos_ < size) {
    // As in parse_string; the eight are copied at once, and only the plain ones kept. The escapes
    // of line breaks, most of those in stored iCalendar texts, are taken on the way (the room
    // holds at least the byte of the first one not kept).
    while (pos_ + 8 <= size && limit - w >= 8) {
      std::memcpy(w, text_.data() + pos_, 8);
      const std::size_t plain = json_plain_prefix(text_.data() + pos_);
      w += plain;
      pos_ += plain;
      if (plain == 8) continue;
      const char next = pos_ + 1 < size && text_[pos_] == '\\' ? text_[pos_ + 1] : '\0';
      if (next != 'n' && next != 'r') break;
      *w++ = next == 'n' ? '\n' : '\r';
      pos_ += 2;
    }
    const std::size_t stop = std::min(size, pos_ + 1);
    while (pos_ < stop) {
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
        room(1);
        *w++ = static_cast<char>(c);
        ++pos_;
        continue;
      }
      if (c == '"') {
        out.resize(static_cast<std::size_t>(w - out.data()));
        ++pos_;
        return true;
      }
      if (c == '\\') {
        const char next = pos_ + 1 < size ? text_[pos_ + 1] : '\0';
        const char simple = next == 'n'    ? '\n'
                            : next == 'r'  ? '\r'
                            : next == 't'  ? '\t'
                            : next == '"'  ? '"'
                            : next == '\\' ? '\\'
                            : next == '/'  ? '/'
                                           : '\0';
        if (simple != '\0') {
          room(1);
          *w++ = simple;
          pos_ += 2;
          continue;
        }
        // Any other escape is decoded into a small text of its own (one to four bytes).
        std::string decoded;
        if (!parse_escape(decoded)) return false;
        room(decoded.size());
        std::memcpy(w, decoded.data(), decoded.size());
        w += decoded.size();
        continue;
      }
      if (c < 0x20) return syntax_error("control character (\\u0000-\\u001F) found while parsing a string");
      const std::size_t length = utf8_sequence_length(text_, pos_);
      if (length == 0) return syntax_error("invalid unicode code point");
      room(length);
      std::memcpy(w, text_.data() + pos_, length);
      w += length;
      pos_ += length;
    }
  }
  return syntax_error("EOF while parsing a string");
}

bool JsonPull::parse_literal(std::string_view word) {
  if (text_.compare(pos_, word.size(), word) != 0) {
    // Point at the first byte that differs.
    std::size_t k = 0;
    while (pos_ < text_.size() && k < word.size() && text_[pos_] == word[k]) {
      ++pos_;
      ++k;
    }
    return syntax_error(pos_ >= text_.size() ? "EOF while parsing a value" : "expected ident");
  }
  pos_ += word.size();
  return true;
}

bool JsonPull::parse_number(Number& out) {
  const std::size_t start = pos_;
  const std::size_t size = text_.size();
  const bool negative = text_[pos_] == '-';
  if (negative) ++pos_;
  if (pos_ >= size || !is_digit(text_[pos_])) return syntax_error("invalid number");
  bool overflow = false;
  std::uint64_t magnitude = 0;
  if (text_[pos_] == '0') {
    ++pos_;
    if (pos_ < size && is_digit(text_[pos_])) return syntax_error("invalid number");
  } else {
    while (pos_ < size && is_digit(text_[pos_])) {
      const auto digit = static_cast<std::uint64_t>(text_[pos_] - '0');
      if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
      if (!overflow) magnitude = magnitude * 10 + digit;
      ++pos_;
    }
  }
  bool fraction = false;
  if (pos_ < size && text_[pos_] == '.') {
    ++pos_;
    if (pos_ >= size || !is_digit(text_[pos_])) return syntax_error("invalid number");
    while (pos_ < size && is_digit(text_[pos_])) ++pos_;
    fraction = true;
  }
  if (pos_ < size && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    ++pos_;
    if (pos_ < size && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (pos_ >= size || !is_digit(text_[pos_])) return syntax_error("invalid number");
    while (pos_ < size && is_digit(text_[pos_])) ++pos_;
    fraction = true;
  }
  out.text = text_.substr(start, pos_ - start);
  out.magnitude = magnitude;
  constexpr std::uint64_t kNegativeLimit = std::uint64_t{1} << 63;
  if (fraction || overflow || (negative && magnitude > kNegativeLimit)) {
    out.form = Number::Form::Float;
    // As the strict reader: a number beyond the range of a double is refused (tiny ones read as 0).
    if (!std::isfinite(std::strtod(std::string(out.text).c_str(), nullptr))) {
      --pos_;  // the fault lies in the number: name its last byte
      return syntax_error("number out of range");
    }
  } else {
    out.form = negative && magnitude != 0 ? Number::Form::Negative : Number::Form::Unsigned;
  }
  return true;
}

bool JsonPull::read_string(std::string& out) {
  if (peek() != Kind::String) return fail_type("a string");
  out.clear();
  return parse_string(out);
}

bool JsonPull::read_bool(bool& out) {
  if (peek() != Kind::Bool) return fail_type("a boolean");
  out = text_[pos_] == 't';
  return parse_literal(out ? "true" : "false");
}

bool JsonPull::take_null() {
  if (peek() != Kind::Null) return false;
  return parse_literal("null");
}

bool JsonPull::read_number(Number& out) {
  if (peek() != Kind::Number) return fail_type("a number");
  return parse_number(out);
}

namespace {

template <class Int>
bool integer_in_range(const JsonPull::Number& number) {
  using Form = JsonPull::Number::Form;
  if (number.form == Form::Unsigned) {
    return number.magnitude <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max());
  }
  if constexpr (std::is_signed_v<Int>) {
    return number.magnitude <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max()) + 1;
  }
  return false;
}

}  // namespace

bool JsonPull::read_integer(Number& number, std::string_view name, bool (*in_range)(const Number&)) {
  if (peek() != Kind::Number) return fail_type(name);
  const std::size_t at = pos_;
  if (!parse_number(number)) return false;
  if (number.form == Number::Form::Float) {
    pos_ = at;
    return fail(fmt::format("invalid type: floating point `{}`, expected {}", number.text, name));
  }
  if (!in_range(number)) {
    pos_ = at;
    return fail(fmt::format("invalid value: integer `{}`, expected {}", number.text, name));
  }
  return true;
}

bool JsonPull::read_u64(std::uint64_t& out) {
  Number number;
  if (!read_integer(number, "u64", integer_in_range<std::uint64_t>)) return false;
  out = number.magnitude;
  return true;
}

bool JsonPull::read_u32(std::uint32_t& out) {
  Number number;
  if (!read_integer(number, "u32", integer_in_range<std::uint32_t>)) return false;
  out = static_cast<std::uint32_t>(number.magnitude);
  return true;
}

bool JsonPull::read_i64(std::int64_t& out) {
  Number number;
  if (!read_integer(number, "i64", integer_in_range<std::int64_t>)) return false;
  // Two's complement: the negation of the magnitude, 2^63 included, wraps to the right value.
  out = number.form == Number::Form::Negative ? static_cast<std::int64_t>(0 - number.magnitude)
                                              : static_cast<std::int64_t>(number.magnitude);
  return true;
}

bool JsonPull::skip_value() {
  switch (peek()) {
    case Kind::Null:
      return parse_literal("null");
    case Kind::Bool:
      return parse_literal(text_[pos_] == 't' ? "true" : "false");
    case Kind::String:
      scratch_.clear();
      return parse_string(scratch_);
    case Kind::Number: {
      Number number;
      return parse_number(number);
    }
    case Kind::Array:
      if (!open('[', "a sequence")) return false;
      while (next_element()) {
        if (!skip_value()) return false;
      }
      return !failed_;
    case Kind::Object: {
      if (!open('{', "a map")) return false;
      std::string key;
      while (next_member(key)) {
        if (!skip_value()) return false;
      }
      return !failed_;
    }
    case Kind::End:
      return syntax_error("EOF while parsing a value");
    case Kind::Invalid:
      break;
  }
  return failed_ ? false : syntax_error("expected value");
}

bool JsonPull::finish() {
  if (failed_) return false;
  skip_space();
  if (pos_ < text_.size()) return syntax_error("trailing characters");
  return true;
}

}  // namespace tasks_core
