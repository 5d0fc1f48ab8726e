/*
 * Turns the host text of a URL into its serialised form. parse_host picks one of three paths:
 * bracketed IPv6, the opaque-host rules for non-special URLs, or the domain rules. The domain path
 * percent-decodes the text, runs domain_to_ascii, rejects forbidden bytes and, when the last label
 * looks numeric, reads the whole name as an IPv4 address. domain_to_ascii only calls ICU's UTS 46
 * converter, kept in one lazily built static instance, for names that need it; other names are
 * just lower-cased. The IPv4 and IPv6 readers produce numbers that the matching serialisers write
 * back as dotted decimal or bracketed lower-case hex.
 */
#include "url/url_host.hpp"

#include <unicode/uidna.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "text/text.hpp"
#include "url/url.hpp"

namespace tasks_core {

namespace {

const UIDNA* uts46() {
  // Non-transitional processing, CheckBidi and CheckJoiners, no STD3 rules (the URL Standard's
  // settings). The instance is immutable and may be shared by threads.
  static const UIDNA* idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* made = uidna_openUTS46(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
        &status);
    // A failed open leaves the static null for good, and domain_to_ascii then rejects every name
    // that needs IDNA.
    return U_FAILURE(status) ? nullptr : made;
  }();
  return idna;
}

// True when a name has any byte of 0x80 or more, or any dot-separated label starting "xn--"; such
// names go through ICU so that punycode labels are checked too.
bool needs_idna(std::string_view domain) {
  for (char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  // An ASCII name whose labels do not start with "xn--" only needs lower-casing.
  std::size_t start = 0;
  // start never passes domain.size(), since it is at most one past a dot, so the empty label after
  // a trailing dot is still tested; the loop ends on the break once no dot remains.
  while (start <= domain.size()) {
    if (ascii_istarts_with(domain.substr(start), "xn--")) return true;
    std::size_t dot = domain.find('.', start);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return false;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  std::string result;
  // Example: "Example.COM" has no high bytes and no "xn--" label, so it becomes "example.com"
  // without ICU.
  if (!needs_idna(domain)) {
    result = ascii_lower(domain);
  } else {
    const UIDNA* idna = uts46();
    // The size cap keeps domain.size() * 4 + 64 and the int32_t casts below within range.
    if (idna == nullptr || domain.size() > 0x7FFFFFF) return std::nullopt;
    // A first guess at the output size; on overflow the second attempt uses ICU's reported length
    // plus one.
    result.resize(domain.size() * 4 + 64);
    for (int attempt = 0; attempt < 2; ++attempt) {
      UErrorCode status = U_ZERO_ERROR;
      UIDNAInfo info = UIDNA_INFO_INITIALIZER;
      int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), result.data(),
                                              static_cast<int32_t>(result.size()), &info, &status);
      // Only the first attempt may grow the buffer; an overflow on the second falls through to
      // U_FAILURE and yields none.
      if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
        result.resize(static_cast<std::size_t>(length) + 1);
        continue;
      }
      if (U_FAILURE(status)) return std::nullopt;
      // CheckHyphens and VerifyDnsLength are off in the URL Standard.
      const uint32_t ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
                               UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
      // Any other IDNA error, such as a bidi or joiner fault, rejects the name.
      if ((info.errors & ~ignored) != 0) return std::nullopt;
      // length is the converted size, so the spare room in the buffer is cut off.
      result.resize(static_cast<std::size_t>(length));
      break;
    }
  }
  // An empty result, for example from empty input, is not a valid domain.
  if (result.empty()) return std::nullopt;
  return result;
}

namespace url_detail {

namespace {

// Upper-case digits, so percent-encoding writes "%C3" rather than "%c3".
constexpr char kHex[] = "0123456789ABCDEF";

// Bytes that no host may contain, whether opaque or domain; parse_host reports "invalid domain
// character" for them.
bool is_forbidden_host_byte(unsigned char c) {
  switch (c) {
    case 0x00:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// Domains also forbid C0 controls, '%' and DEL; parse_host applies this to the converted name.
bool is_forbidden_domain_byte(unsigned char c) {
  return is_forbidden_host_byte(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Always returns at least one part: "a..b." gives "a", "", "b", "", and an empty text gives one
// empty part.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

// -1 when c is not a digit of the radix, so '8' fails for octal and 'a'..'f' count only for hex.
int digit_value(char c, int radix) {
  int v;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  else
    return -1;
  return v < radix ? v : -1;
}

// One part of an IPv4 address: decimal, octal after a leading 0, hexadecimal after 0x.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  // An empty part, such as the one between two dots, is never a number.
  if (part.empty()) return std::nullopt;
  int radix = 10;
  // Example: "0x1F" reads as hex 31 and "017" as octal 15, while a lone "0" stays decimal; "0x"
  // alone leaves an empty hex part, which reads as 0.
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : part) {
    int d = digit_value(c, radix);
    if (d < 0) return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    if (value > (1ull << 40)) value = 1ull << 40;  // far beyond any valid part; avoids overflow
  }
  return value;
}

// Decides whether a domain must be read as IPv4. One trailing empty label is dropped, and then the
// last label counts when it is all ASCII digits or parses as an IPv4 number. Example:
// "example.0x10" ends in a number, but "a.b" does not.
bool ends_in_number(std::string_view domain) {
  std::vector<std::string_view> parts = split_dots(domain);
  if (parts.back().empty()) {
    // A lone empty label, meaning an empty domain, is not a number.
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty()) {
    bool digits = true;
    for (char c : last) digits = digits && c >= '0' && c <= '9';
    if (digits) return true;
  }
  return ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  std::vector<std::string_view> parts = split_dots(input);
  // One trailing dot is allowed, so "1.2.3.4." reads as four parts.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    auto n = ipv4_number(part);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  // Every part but the last must fit in one byte; the last part fills the bytes that remain.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // With k parts the last may take 5 - k bytes: a single part may be up to 2^32 - 1, and with four
  // parts each is up to 255. Example: "1.65535" gives limit 2^24, and 65535 plus 1 << 24
  // serialises as 1.0.255.255.
  const std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

// Writes the four bytes, highest first, as dotted decimal without leading zeros.
std::string serialise_ipv4(std::uint32_t address) {
  std::string out;
  for (int i = 3; i >= 0; --i) {
    out += std::to_string((address >> (8 * i)) & 0xFF);
    if (i != 0) out += '.';
  }
  return out;
}

// Reads the text between the brackets into eight 16-bit pieces. compress records the piece index
// where "::" stood, and the pieces read after it are moved to the end once reading is done.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input) {
  std::array<std::uint16_t, 8> address{};
  int piece = 0;
  int compress = -1;
  std::size_t p = 0;
  const std::size_t n = input.size();
  auto at = [&](std::size_t i) -> int { return i < n ? static_cast<unsigned char>(input[i]) : -1; };
  // A leading colon is only allowed as the start of "::".
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++piece;
  }
  while (at(p) != -1) {
    // Any text left after eight pieces makes the address too long.
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      // A second "::" is invalid.
      if (compress != -1) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    // At most four hex digits are read per piece; a fifth digit ends the loop and is then rejected
    // as an unexpected byte.
    while (length < 4 && at(p) != -1 && digit_value(static_cast<char>(at(p)), 16) >= 0) {
      value = value * 16 + static_cast<unsigned>(digit_value(static_cast<char>(at(p)), 16));
      ++p;
      ++length;
    }
    // A dot means this piece began an embedded IPv4 address, so the digits just read are stepped
    // back over and read again as decimal.
    if (at(p) == '.') {
      if (length == 0) return std::nullopt;
      p -= static_cast<std::size_t>(length);
      // The IPv4 part fills two pieces, so it must start at piece 6 or earlier.
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(p) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4)
            ++p;
          else
            return std::nullopt;
        }
        if (at(p) < '0' || at(p) > '9') return std::nullopt;
        while (at(p) >= '0' && at(p) <= '9') {
          int number = at(p) - '0';
          // A leading zero followed by another digit, as in "01", is rejected.
          if (ipv4_piece == -1)
            ipv4_piece = number;
          else if (ipv4_piece == 0)
            return std::nullopt;
          else
            ipv4_piece = ipv4_piece * 10 + number;
          if (ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    } else if (at(p) == ':') {
      ++p;
      // A colon at the very end is invalid; a "::" is caught at the top of the loop on the next
      // pass.
      if (at(p) == -1) return std::nullopt;
    } else if (at(p) != -1) {
      return std::nullopt;
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  // Example: "1::2" ends with compress 2 and piece 3, and the single swap moves the 2 from index 2
  // to index 7, giving 1:0:0:0:0:0:0:2.
  if (compress != -1) {
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialise_ipv6(const std::array<std::uint16_t, 8>& address) {
  // Compress the first longest run of two or more zero pieces.
  int compress = -1, best = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    // The strict > keeps the first of equally long runs, and because best starts at 1, single zero
    // pieces are never compressed.
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    i = j;
  }
  std::string out = "[";
  bool ignore_zero = false;
  static constexpr char kLowerHex[] = "0123456789abcdef";
  for (int i = 0; i < 8; ++i) {
    // Example: 1:0:0:2:0:0:0:3 compresses the three-zero run and is written "[1:0:0:2::3]".
    if (ignore_zero && address[i] == 0) continue;
    ignore_zero = false;
    if (compress == i) {
      // At index 0 both colons are written here; elsewhere the previous piece has already written
      // one.
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    std::string hex;
    unsigned v = address[i];
    do {
      hex.insert(hex.begin(), kLowerHex[v & 0xF]);
      v >>= 4;
    } while (v != 0);
    out += hex;
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

}  // namespace

void append_percent_encoded(std::string& out, unsigned char byte, bool encode) {
  if (!encode) {
    out += static_cast<char>(byte);
    return;
  }
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

bool parse_host(std::string_view input, bool not_special, std::string& out, const char*& error) {
  // A bracketed host can only be IPv6, and the text between the brackets goes to parse_ipv6 as it
  // is.
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']') {
      error = "invalid IPv6 address";
      return false;
    }
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) {
      error = "invalid IPv6 address";
      return false;
    }
    out = serialise_ipv6(*address);
    return true;
  }
  // Opaque hosts keep their bytes but percent-encode any byte outside 0x20..0x7E; '%' is not
  // forbidden, so an existing "%20" stays as written.
  if (not_special) {
    out.clear();
    for (char c : input) {
      const auto b = static_cast<unsigned char>(c);
      if (is_forbidden_host_byte(b)) {
        error = "invalid domain character";
        return false;
      }
      append_percent_encoded(out, b, b < 0x20 || b > 0x7E);
    }
    return true;
  }
  const std::string domain = lossy_utf8(percent_decode(input));
  auto ascii = domain_to_ascii(domain);
  if (!ascii) {
    error = "invalid international domain name";
    return false;
  }
  // The forbidden-byte check runs on the converted name, not on the raw input.
  for (char c : *ascii) {
    if (is_forbidden_domain_byte(static_cast<unsigned char>(c))) {
      error = "invalid domain character";
      return false;
    }
  }
  if (ends_in_number(*ascii)) {
    auto address = parse_ipv4(*ascii);
    if (!address) {
      error = "invalid IPv4 address";
      return false;
    }
    out = serialise_ipv4(*address);
    return true;
  }
  out = std::move(*ascii);
  return true;
}

}  // namespace url_detail

}  // namespace tasks_core
