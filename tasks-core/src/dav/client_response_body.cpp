// Decoding an answer's body by the charset named in its Content-Type.
#include "dav/client.hpp"
#include "text/charset.hpp"
#include "text/text.hpp"

namespace tasks_core {

namespace {

// The token characters of an HTTP media type: ASCII letters, digits and the listed punctuation.
bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c != '\0' && std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Optional whitespace here is only space and tab.
bool is_ows(char c) { return c == ' ' || c == '\t'; }

// Reads a token at `i`; empty when there is none.
std::string_view read_token(std::string_view s, std::size_t& i) {
  // `i` is left just past the token so the caller continues from there; with no token it is
  // unchanged.
  const std::size_t start = i;
  while (i < s.size() && is_token_char(s[i])) ++i;
  return s.substr(start, i - start);
}

void skip_ows(std::string_view s, std::size_t& i) {
  while (i < s.size() && is_ows(s[i])) ++i;
}

}  // namespace

// Reads type "/" subtype, then ";"-separated name=value parameters whose value is a token or a
// quoted string with backslash escapes, and answers the first charset, its name matched without
// regard to case. Examples: `text/xml; charset="utf-8"` gives "utf-8"; `text/xml;;charset=latin1;`
// gives "latin1"; `text/xml charset=x` gives none, since after the subtype only ";" may follow.
std::optional<std::string> media_type_charset(std::string_view value) {
  if (!is_visible_ascii(value)) return std::nullopt;
  std::size_t i = 0;
  skip_ows(value, i);
  if (read_token(value, i).empty()) return std::nullopt;  // type
  if (i >= value.size() || value[i] != '/') return std::nullopt;
  ++i;
  if (read_token(value, i).empty()) return std::nullopt;  // subtype
  skip_ows(value, i);
  std::optional<std::string> charset;
  while (i < value.size()) {
    // Any other character where a ";" is due makes the whole value unreadable, not just the
    // parameter.
    if (value[i] != ';') return std::nullopt;
    ++i;
    skip_ows(value, i);
    if (i >= value.size()) break;   // a trailing ";"
    if (value[i] == ';') continue;  // an empty parameter
    const std::string_view name = read_token(value, i);
    if (name.empty() || i >= value.size() || value[i] != '=') return std::nullopt;
    ++i;
    std::string parameter_value;
    if (i < value.size() && value[i] == '"') {
      ++i;
      bool closed = false;
      while (i < value.size()) {
        const char c = value[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        // An escaping backslash adds the next character as it is, so `"a\"b"` reads as a"b.
        if (c == '\\' && i < value.size()) {
          parameter_value += value[i++];
        } else {
          parameter_value += c;
        }
      }
      // A quoted value with no closing quote rejects the whole value.
      if (!closed) return std::nullopt;
    } else {
      const std::string_view token = read_token(value, i);
      if (token.empty()) return std::nullopt;
      parameter_value = std::string(token);
    }
    skip_ows(value, i);
    // A later charset parameter is still parsed for syntax but does not replace the first.
    if (!charset && ascii_iequals(name, "charset")) charset = std::move(parameter_value);
  }
  return charset;
}

// An unknown or unreadable charset label falls back to UTF-8.
std::string decode_response_body(std::string bytes, const HttpHeaders& headers) {
  Encoding encoding = Encoding::Utf8;
  if (const std::string* content_type = headers.first("Content-Type")) {
    if (auto charset = media_type_charset(*content_type)) {
      encoding = encoding_for_label(*charset).value_or(Encoding::Utf8);
    }
  }
  // The usual case, valid UTF-8 without a byte order mark, keeps the bytes without a copy.
  const bool utf16_mark =
      bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0);
  // A byte order mark beats the header: with charset=iso-8859-1 and a body starting EF BB BF, the
  // body is read as UTF-8 with the mark removed; a UTF-16 mark always takes the decode_with_bom
  // path, even when the header says UTF-8.
  const bool utf8_mark = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
  if ((encoding == Encoding::Utf8 || utf8_mark) && !utf16_mark) {
    if (utf8_mark) bytes.erase(0, 3);
    // Invalid UTF-8 is not an error: it is repaired by lossy_utf8.
    if (is_valid_utf8(bytes)) return bytes;
    return lossy_utf8(bytes);
  }
  return decode_with_bom(bytes, encoding);
}

}  // namespace tasks_core
