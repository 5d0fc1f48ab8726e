// Decoding of text bytes to UTF-8 by WHATWG encoding labels, with byte order marks; never fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tasks_core {

// The encodings of the WHATWG Encoding Standard.
enum class Encoding : std::uint8_t {
  Utf8,
  Ibm866,
  Iso8859_2,
  Iso8859_3,
  Iso8859_4,
  Iso8859_5,
  Iso8859_6,
  Iso8859_7,
  Iso8859_8,
  Iso8859_8I,
  Iso8859_10,
  Iso8859_13,
  Iso8859_14,
  Iso8859_15,
  Iso8859_16,
  Koi8R,
  Koi8U,
  Macintosh,
  Windows874,
  Windows1250,
  Windows1251,
  Windows1252,
  Windows1253,
  Windows1254,
  Windows1255,
  Windows1256,
  Windows1257,
  Windows1258,
  XMacCyrillic,
  Gbk,
  Gb18030,
  Big5,
  EucJp,
  Iso2022Jp,
  ShiftJis,
  EucKr,
  Replacement,
  Utf16Be,
  Utf16Le,
  XUserDefined,
};

// The encoding a label names (ASCII white space around it ignored, letter case ignored), or none
// for an unknown label.
std::optional<Encoding> encoding_for_label(std::string_view label);

// The encoding's name as the standard writes it ("windows-1252", "UTF-16LE").
std::string_view encoding_name(Encoding encoding);

// Decodes bytes in the given encoding to UTF-8. Byte sequences that are not valid in the encoding
// become U+FFFD. The bytes are taken as they are: a byte order mark is not looked at.
std::string decode_bytes(std::string_view bytes, Encoding encoding);

// Decodes bytes whose encoding is `fallback` unless they start with a byte order mark (UTF-8,
// UTF-16LE or UTF-16BE), which then selects the encoding and is removed.
std::string decode_with_bom(std::string_view bytes, Encoding fallback);

}  // namespace tasks_core
