/*
 * Implements byte-level text helpers over UTF-8 held in std::string_view: ASCII case folding,
 * white-space trimming, validation, repair, percent-decoding and character counting. Most of the
 * UTF-8 work runs through valid_sequence_length, which checks one sequence against the well-formed
 * byte ranges and can also yield its code point. Trimming, validation, repair and white_space_at
 * all build on it. trim_end walks backwards through decode_before, and lossy_utf8 pairs
 * valid_sequence_length with maximal_subpart_length to choose how many bytes one U+FFFD replaces.
 * The helpers keep no state, and the views they return point into the caller's text.
 */
#include "text/text.hpp"

#include <cstdint>
#include <cstring>

namespace tasks_core {

// Only A-Z and a-z change; every other byte, including UTF-8 lead and continuation bytes, is
// returned as it is, so multi-byte text passes through untouched.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  // Folding never changes a length, so unequal sizes can never compare equal.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool ascii_istarts_with(std::string_view text, std::string_view prefix) {
  // The size is checked before substr, so a prefix longer than the text gives false.
  return text.size() >= prefix.size() && ascii_iequals(text.substr(0, prefix.size()), prefix);
}

namespace {

// Takes a decoded code point, not a byte; the callers decode first, so a malformed sequence never
// reaches this test.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Length of the valid UTF-8 sequence starting at `i`, or 0 when the bytes there are not one.
std::size_t valid_sequence_length(std::string_view s, std::size_t i, char32_t* out = nullptr) {
  // The caller must pass i < s.size(); only the continuation bytes are bounds-checked below.
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    if (out) *out = b0;
    return 1;
  }
  std::size_t len;
  char32_t cp;
  // lo and hi bound only the second byte and are narrowed per lead byte below.
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 are left out because they could only encode U+0000..U+007F in an overlong form;
  // 0x80..0xC1 and 0xF5..0xFF fall to the final else.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
    // E0 needs a second byte of at least A0, since anything lower is an overlong three-byte form;
    // ED stops at 9F so the surrogates U+D800..U+DFFF are refused.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
    // F0 from 90 rejects overlong four-byte forms, and F4 up to 8F keeps the result at or below
    // U+10FFFF.
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < len; ++k) {
    // A sequence cut off by the end of the text counts as invalid.
    if (i + k >= s.size()) return 0;
    const auto b = static_cast<unsigned char>(s[i + k]);
    if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  if (out) *out = cp;
  return len;
}

// Length of the maximal subpart of an ill-formed sequence at `i` (at least 1).
std::size_t maximal_subpart_length(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // A stray continuation byte or an impossible lead byte is replaced on its own.
    return 1;
  }
  // Uses the same second-byte ranges as valid_sequence_length but counts how far a well-formed
  // prefix reaches: for E2 82 'A' it returns 2, so the lead and its one good continuation share
  // one U+FFFD and 'A' is kept.
  std::size_t k = 1;
  for (; k < len && i + k < s.size(); ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) break;
  }
  return k;
}

// Decodes the character that ends at `end` (exclusive) in valid UTF-8; sets its start.
char32_t decode_before(std::string_view s, std::size_t end, std::size_t* start) {
  // Steps back over continuation bytes to the presumed lead byte, stopping at index 0.
  std::size_t i = end - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  char32_t cp = 0;
  // If the bytes from there to end are not exactly one valid sequence, only the last byte is given
  // up as U+FFFD, which is no white space, so trim_end stops at it.
  if (valid_sequence_length(s, i, &cp) != end - i) {
    *start = end - 1;
    return 0xFFFD;
  }
  *start = i;
  return cp;
}

}  // namespace

std::string_view trim_start(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // A printable ASCII character (the usual case) is no white space.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte > 0x20 && byte < 0x80) break;
    char32_t cp = 0;
    std::size_t len = valid_sequence_length(text, i, &cp);
    // An invalid sequence ends trimming just as a non-space character does.
    if (len == 0 || !is_white_space(cp)) break;
    i += len;
  }
  return text.substr(i);
}

std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    // A printable ASCII character (the usual case) ends the text as it is.
    const auto byte = static_cast<unsigned char>(text[end - 1]);
    if (byte > 0x20 && byte < 0x80) break;
    std::size_t start = 0;
    char32_t cp = decode_before(text, end, &start);
    if (!is_white_space(cp)) break;
    // Moves end to the start of the white-space character, so a multi-byte space such as U+3000
    // (three bytes) goes whole.
    end = start;
  }
  return text.substr(0, end);
}

std::size_t white_space_at(std::string_view text, std::size_t i) {
  if (i >= text.size()) return 0;
  char32_t cp = 0;
  const std::size_t len = valid_sequence_length(text, i, &cp);
  return (len != 0 && is_white_space(cp)) ? len : 0;
}

// The start is trimmed first, so trim_end works on the already shortened view.
std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

std::string_view trim_ascii(std::string_view text) {
  // Unlike trim, this keeps non-ASCII white space such as U+00A0.
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  std::size_t b = 0, e = text.size();
  while (b < e && ws(text[b])) ++b;
  while (e > b && ws(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// Exposes the validator without the code point; i must lie inside the text.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i) { return valid_sequence_length(text, i); }

std::size_t find_non_ascii(std::string_view text, std::size_t from) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t i = from;
  // Tests eight bytes per step: any byte of 0x80 or above sets one of the high bits. memcpy reads
  // the word without any alignment requirement.
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, sizeof word);
    if (word & kHighBits) break;
  }
  while (i < size && static_cast<unsigned char>(data[i]) < 0x80) ++i;
  // The byte loop above finishes both inside the word that hit and in a tail shorter than eight
  // bytes; a start past the end also gives the size.
  return i < size ? i : size;
}

bool is_valid_utf8(std::string_view bytes) {
  // Jumps over ASCII runs and validates only the multi-byte sequences, resuming the scan after
  // each one.
  for (std::size_t i = find_non_ascii(bytes); i < bytes.size(); i = find_non_ascii(bytes, i)) {
    std::size_t len = valid_sequence_length(bytes, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

void append_utf8(std::string& out, char32_t cp) {
  // Picks the shortest form by range: U+00E9 becomes C3 A9 (0xC0 | 0xE9 >> 6, then 0x80 | 0x29).
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string lossy_utf8(std::string_view bytes) {
  // Valid input is copied unchanged; only invalid input is rebuilt piece by piece.
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  // Each replacement is three bytes and may stand for a single input byte, so the output can
  // outgrow the input.
  out.reserve(bytes.size() + 8);
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t len = valid_sequence_length(bytes, i);
    if (len > 0) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      out.append("\xEF\xBF\xBD");
      // Skips the whole maximal invalid subpart, so E2 82 41 becomes EF BF BD 41 with one
      // replacement, not two.
      i += maximal_subpart_length(bytes, i);
    }
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two characters must follow the '%': a '%' in either of the last two positions is copied as
    // it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // "%41" gives 4 * 16 + 1 = 65, which is 'A'; the decoded byte may be any value, including
        // one that is not valid UTF-8.
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::size_t utf8_length(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) {
    // Counts every byte that is not of the form 10xxxxxx, so each ASCII or lead byte is one
    // character; invalid bytes count too.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::string_view utf8_prefix(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Returns at the lead byte of character count + 1: for "héllo" with count 2 the result is
      // "hé", three bytes.
      if (seen == count) return text.substr(0, i);
      ++seen;
    }
  }
  // The text has at most `count` characters, so it is returned whole.
  return text;
}

bool has_control_chars(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b == 0x7F) return true;
    // C1 controls appear in UTF-8 as C2 80 through C2 9F.
    if (b == 0xC2 && i + 1 < text.size()) {
      const auto n = static_cast<unsigned char>(text[i + 1]);
      if (n >= 0x80 && n <= 0x9F) return true;
    }
  }
  return false;
}

}  // namespace tasks_core
