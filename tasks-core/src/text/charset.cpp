/*
 * Maps text encoding labels to encodings, names each encoding, and decodes bytes in any of them
 * into UTF-8. encoding_for_label normalizes a label and looks it up in a sorted label table.
 * decode_with_bom lets a leading byte-order prefix override the caller's fallback encoding.
 * decode_bytes then picks a decoder: lossy_utf8 for UTF-8, table decoders for windows-1252 and
 * ISO-8859-16, arithmetic decoders for UTF-16 and x-user-defined, and an ICU converter, named in
 * kEncodings, for the rest. Malformed input becomes replacement text rather than an error. The
 * only shared state is constant tables built at compile time.
 */
#include "text/charset.hpp"

#include <unicode/ucnv.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <array>
#include <memory>

#include "text/text.hpp"

namespace tasks_core {

namespace {

// One entry of the label table; several labels may name the same encoding, e.g. "latin1" and
// "ascii" both give Windows1252.
struct Label {
  std::string_view label;
  Encoding encoding;
};

// Every label of the Encoding Standard, sorted by label for binary search.
constexpr Label kLabels[] = {
    {"866", Encoding::Ibm866},
    {"ansi_x3.4-1968", Encoding::Windows1252},
    {"arabic", Encoding::Iso8859_6},
    {"ascii", Encoding::Windows1252},
    {"asmo-708", Encoding::Iso8859_6},
    {"big5", Encoding::Big5},
    {"big5-hkscs", Encoding::Big5},
    {"chinese", Encoding::Gbk},
    {"cn-big5", Encoding::Big5},
    {"cp1250", Encoding::Windows1250},
    {"cp1251", Encoding::Windows1251},
    {"cp1252", Encoding::Windows1252},
    {"cp1253", Encoding::Windows1253},
    {"cp1254", Encoding::Windows1254},
    {"cp1255", Encoding::Windows1255},
    {"cp1256", Encoding::Windows1256},
    {"cp1257", Encoding::Windows1257},
    {"cp1258", Encoding::Windows1258},
    {"cp819", Encoding::Windows1252},
    {"cp866", Encoding::Ibm866},
    {"csbig5", Encoding::Big5},
    {"cseuckr", Encoding::EucKr},
    {"cseucpkdfmtjapanese", Encoding::EucJp},
    {"csgb2312", Encoding::Gbk},
    {"csibm866", Encoding::Ibm866},
    {"csiso2022jp", Encoding::Iso2022Jp},
    {"csiso2022kr", Encoding::Replacement},
    {"csiso58gb231280", Encoding::Gbk},
    {"csiso88596e", Encoding::Iso8859_6},
    {"csiso88596i", Encoding::Iso8859_6},
    {"csiso88598e", Encoding::Iso8859_8},
    {"csiso88598i", Encoding::Iso8859_8I},
    {"csisolatin1", Encoding::Windows1252},
    {"csisolatin2", Encoding::Iso8859_2},
    {"csisolatin3", Encoding::Iso8859_3},
    {"csisolatin4", Encoding::Iso8859_4},
    {"csisolatin5", Encoding::Windows1254},
    {"csisolatin6", Encoding::Iso8859_10},
    {"csisolatin9", Encoding::Iso8859_15},
    {"csisolatinarabic", Encoding::Iso8859_6},
    {"csisolatincyrillic", Encoding::Iso8859_5},
    {"csisolatingreek", Encoding::Iso8859_7},
    {"csisolatinhebrew", Encoding::Iso8859_8},
    {"cskoi8r", Encoding::Koi8R},
    {"csksc56011987", Encoding::EucKr},
    {"csmacintosh", Encoding::Macintosh},
    {"csshiftjis", Encoding::ShiftJis},
    {"csunicode", Encoding::Utf16Le},
    {"cyrillic", Encoding::Iso8859_5},
    {"dos-874", Encoding::Windows874},
    {"ecma-114", Encoding::Iso8859_6},
    {"ecma-118", Encoding::Iso8859_7},
    {"elot_928", Encoding::Iso8859_7},
    {"euc-jp", Encoding::EucJp},
    {"euc-kr", Encoding::EucKr},
    {"gb18030", Encoding::Gb18030},
    {"gb2312", Encoding::Gbk},
    {"gb_2312", Encoding::Gbk},
    {"gb_2312-80", Encoding::Gbk},
    {"gbk", Encoding::Gbk},
    {"greek", Encoding::Iso8859_7},
    {"greek8", Encoding::Iso8859_7},
    {"hebrew", Encoding::Iso8859_8},
    {"hz-gb-2312", Encoding::Replacement},
    {"ibm819", Encoding::Windows1252},
    {"ibm866", Encoding::Ibm866},
    {"iso-10646-ucs-2", Encoding::Utf16Le},
    {"iso-2022-cn", Encoding::Replacement},
    {"iso-2022-cn-ext", Encoding::Replacement},
    {"iso-2022-jp", Encoding::Iso2022Jp},
    {"iso-2022-kr", Encoding::Replacement},
    {"iso-8859-1", Encoding::Windows1252},
    {"iso-8859-10", Encoding::Iso8859_10},
    {"iso-8859-11", Encoding::Windows874},
    {"iso-8859-13", Encoding::Iso8859_13},
    {"iso-8859-14", Encoding::Iso8859_14},
    {"iso-8859-15", Encoding::Iso8859_15},
    {"iso-8859-16", Encoding::Iso8859_16},
    {"iso-8859-2", Encoding::Iso8859_2},
    {"iso-8859-3", Encoding::Iso8859_3},
    {"iso-8859-4", Encoding::Iso8859_4},
    {"iso-8859-5", Encoding::Iso8859_5},
    {"iso-8859-6", Encoding::Iso8859_6},
    {"iso-8859-6-e", Encoding::Iso8859_6},
    {"iso-8859-6-i", Encoding::Iso8859_6},
    {"iso-8859-7", Encoding::Iso8859_7},
    {"iso-8859-8", Encoding::Iso8859_8},
    {"iso-8859-8-e", Encoding::Iso8859_8},
    {"iso-8859-8-i", Encoding::Iso8859_8I},
    {"iso-8859-9", Encoding::Windows1254},
    {"iso-ir-100", Encoding::Windows1252},
    {"iso-ir-101", Encoding::Iso8859_2},
    {"iso-ir-109", Encoding::Iso8859_3},
    {"iso-ir-110", Encoding::Iso8859_4},
    {"iso-ir-126", Encoding::Iso8859_7},
    {"iso-ir-127", Encoding::Iso8859_6},
    {"iso-ir-138", Encoding::Iso8859_8},
    {"iso-ir-144", Encoding::Iso8859_5},
    {"iso-ir-148", Encoding::Windows1254},
    {"iso-ir-149", Encoding::EucKr},
    {"iso-ir-157", Encoding::Iso8859_10},
    {"iso-ir-58", Encoding::Gbk},
    {"iso8859-1", Encoding::Windows1252},
    {"iso8859-10", Encoding::Iso8859_10},
    {"iso8859-11", Encoding::Windows874},
    {"iso8859-13", Encoding::Iso8859_13},
    {"iso8859-14", Encoding::Iso8859_14},
    {"iso8859-15", Encoding::Iso8859_15},
    {"iso8859-2", Encoding::Iso8859_2},
    {"iso8859-3", Encoding::Iso8859_3},
    {"iso8859-4", Encoding::Iso8859_4},
    {"iso8859-5", Encoding::Iso8859_5},
    {"iso8859-6", Encoding::Iso8859_6},
    {"iso8859-7", Encoding::Iso8859_7},
    {"iso8859-8", Encoding::Iso8859_8},
    {"iso8859-9", Encoding::Windows1254},
    {"iso88591", Encoding::Windows1252},
    {"iso885910", Encoding::Iso8859_10},
    {"iso885911", Encoding::Windows874},
    {"iso885913", Encoding::Iso8859_13},
    {"iso885914", Encoding::Iso8859_14},
    {"iso885915", Encoding::Iso8859_15},
    {"iso88592", Encoding::Iso8859_2},
    {"iso88593", Encoding::Iso8859_3},
    {"iso88594", Encoding::Iso8859_4},
    {"iso88595", Encoding::Iso8859_5},
    {"iso88596", Encoding::Iso8859_6},
    {"iso88597", Encoding::Iso8859_7},
    {"iso88598", Encoding::Iso8859_8},
    {"iso88599", Encoding::Windows1254},
    {"iso_8859-1", Encoding::Windows1252},
    {"iso_8859-15", Encoding::Iso8859_15},
    {"iso_8859-1:1987", Encoding::Windows1252},
    {"iso_8859-2", Encoding::Iso8859_2},
    {"iso_8859-2:1987", Encoding::Iso8859_2},
    {"iso_8859-3", Encoding::Iso8859_3},
    {"iso_8859-3:1988", Encoding::Iso8859_3},
    {"iso_8859-4", Encoding::Iso8859_4},
    {"iso_8859-4:1988", Encoding::Iso8859_4},
    {"iso_8859-5", Encoding::Iso8859_5},
    {"iso_8859-5:1988", Encoding::Iso8859_5},
    {"iso_8859-6", Encoding::Iso8859_6},
    {"iso_8859-6:1987", Encoding::Iso8859_6},
    {"iso_8859-7", Encoding::Iso8859_7},
    {"iso_8859-7:1987", Encoding::Iso8859_7},
    {"iso_8859-8", Encoding::Iso8859_8},
    {"iso_8859-8:1988", Encoding::Iso8859_8},
    {"iso_8859-9", Encoding::Windows1254},
    {"iso_8859-9:1989", Encoding::Windows1254},
    {"koi", Encoding::Koi8R},
    {"koi8", Encoding::Koi8R},
    {"koi8-r", Encoding::Koi8R},
    {"koi8-ru", Encoding::Koi8U},
    {"koi8-u", Encoding::Koi8U},
    {"koi8_r", Encoding::Koi8R},
    {"korean", Encoding::EucKr},
    {"ks_c_5601-1987", Encoding::EucKr},
    {"ks_c_5601-1989", Encoding::EucKr},
    {"ksc5601", Encoding::EucKr},
    {"ksc_5601", Encoding::EucKr},
    {"l1", Encoding::Windows1252},
    {"l2", Encoding::Iso8859_2},
    {"l3", Encoding::Iso8859_3},
    {"l4", Encoding::Iso8859_4},
    {"l5", Encoding::Windows1254},
    {"l6", Encoding::Iso8859_10},
    {"l9", Encoding::Iso8859_15},
    {"latin1", Encoding::Windows1252},
    {"latin2", Encoding::Iso8859_2},
    {"latin3", Encoding::Iso8859_3},
    {"latin4", Encoding::Iso8859_4},
    {"latin5", Encoding::Windows1254},
    {"latin6", Encoding::Iso8859_10},
    {"logical", Encoding::Iso8859_8I},
    {"mac", Encoding::Macintosh},
    {"macintosh", Encoding::Macintosh},
    {"ms932", Encoding::ShiftJis},
    {"ms_kanji", Encoding::ShiftJis},
    {"replacement", Encoding::Replacement},
    {"shift-jis", Encoding::ShiftJis},
    {"shift_jis", Encoding::ShiftJis},
    {"sjis", Encoding::ShiftJis},
    {"sun_eu_greek", Encoding::Iso8859_7},
    {"tis-620", Encoding::Windows874},
    {"ucs-2", Encoding::Utf16Le},
    {"unicode", Encoding::Utf16Le},
    {"unicode-1-1-utf-8", Encoding::Utf8},
    {"unicode11utf8", Encoding::Utf8},
    {"unicode20utf8", Encoding::Utf8},
    {"unicodefeff", Encoding::Utf16Le},
    {"unicodefffe", Encoding::Utf16Be},
    {"us-ascii", Encoding::Windows1252},
    {"utf-16", Encoding::Utf16Le},
    {"utf-16be", Encoding::Utf16Be},
    {"utf-16le", Encoding::Utf16Le},
    {"utf-8", Encoding::Utf8},
    {"utf8", Encoding::Utf8},
    {"visual", Encoding::Iso8859_8},
    {"windows-1250", Encoding::Windows1250},
    {"windows-1251", Encoding::Windows1251},
    {"windows-1252", Encoding::Windows1252},
    {"windows-1253", Encoding::Windows1253},
    {"windows-1254", Encoding::Windows1254},
    {"windows-1255", Encoding::Windows1255},
    {"windows-1256", Encoding::Windows1256},
    {"windows-1257", Encoding::Windows1257},
    {"windows-1258", Encoding::Windows1258},
    {"windows-31j", Encoding::ShiftJis},
    {"windows-874", Encoding::Windows874},
    {"windows-949", Encoding::EucKr},
    {"x-cp1250", Encoding::Windows1250},
    {"x-cp1251", Encoding::Windows1251},
    {"x-cp1252", Encoding::Windows1252},
    {"x-cp1253", Encoding::Windows1253},
    {"x-cp1254", Encoding::Windows1254},
    {"x-cp1255", Encoding::Windows1255},
    {"x-cp1256", Encoding::Windows1256},
    {"x-cp1257", Encoding::Windows1257},
    {"x-cp1258", Encoding::Windows1258},
    {"x-euc-jp", Encoding::EucJp},
    {"x-gbk", Encoding::Gbk},
    {"x-mac-cyrillic", Encoding::XMacCyrillic},
    {"x-mac-roman", Encoding::Macintosh},
    {"x-mac-ukrainian", Encoding::XMacCyrillic},
    {"x-sjis", Encoding::ShiftJis},
    {"x-unicode20utf8", Encoding::Utf8},
    {"x-user-defined", Encoding::XUserDefined},
    {"x-x-big5", Encoding::Big5},
};

// One row per encoding: name is what encoding_name returns, and icu_name is passed to ucnv_open by
// decode_with_icu.
struct EncodingInfo {
  Encoding encoding;
  std::string_view name;
  const char* icu_name;  // the ICU converter for the legacy encodings ICU decodes; null otherwise
};

// Each encoding with a null icu_name here has its own case in decode_bytes, so only rows with an
// ICU name reach the default branch. Some rows give ICU a converter name that differs from the
// encoding's own name, e.g. Iso8859_8I reuses the ISO-8859-8 converter.
constexpr EncodingInfo kEncodings[] = {
    {Encoding::Utf8, "UTF-8", nullptr},
    {Encoding::Ibm866, "IBM866", "ibm-866"},
    {Encoding::Iso8859_2, "ISO-8859-2", "ISO-8859-2"},
    {Encoding::Iso8859_3, "ISO-8859-3", "ISO-8859-3"},
    {Encoding::Iso8859_4, "ISO-8859-4", "ISO-8859-4"},
    {Encoding::Iso8859_5, "ISO-8859-5", "ISO-8859-5"},
    {Encoding::Iso8859_6, "ISO-8859-6", "ISO-8859-6"},
    {Encoding::Iso8859_7, "ISO-8859-7", "ISO-8859-7"},
    {Encoding::Iso8859_8, "ISO-8859-8", "ISO-8859-8"},
    {Encoding::Iso8859_8I, "ISO-8859-8-I", "ISO-8859-8"},
    {Encoding::Iso8859_10, "ISO-8859-10", "ISO-8859-10"},
    {Encoding::Iso8859_13, "ISO-8859-13", "ISO-8859-13"},
    {Encoding::Iso8859_14, "ISO-8859-14", "ISO-8859-14"},
    {Encoding::Iso8859_15, "ISO-8859-15", "ISO-8859-15"},
    {Encoding::Iso8859_16, "ISO-8859-16", nullptr},
    {Encoding::Koi8R, "KOI8-R", "KOI8-R"},
    {Encoding::Koi8U, "KOI8-U", "KOI8-U"},
    {Encoding::Macintosh, "macintosh", "macintosh"},
    {Encoding::Windows874, "windows-874", "windows-874"},
    {Encoding::Windows1250, "windows-1250", "windows-1250"},
    {Encoding::Windows1251, "windows-1251", "windows-1251"},
    {Encoding::Windows1252, "windows-1252", nullptr},
    {Encoding::Windows1253, "windows-1253", "windows-1253"},
    {Encoding::Windows1254, "windows-1254", "windows-1254"},
    {Encoding::Windows1255, "windows-1255", "windows-1255"},
    {Encoding::Windows1256, "windows-1256", "windows-1256"},
    {Encoding::Windows1257, "windows-1257", "windows-1257"},
    {Encoding::Windows1258, "windows-1258", "windows-1258"},
    {Encoding::XMacCyrillic, "x-mac-cyrillic", "x-mac-cyrillic"},
    {Encoding::Gbk, "GBK", "GBK"},
    {Encoding::Gb18030, "gb18030", "gb18030"},
    {Encoding::Big5, "Big5", "Big5-HKSCS"},
    {Encoding::EucJp, "EUC-JP", "EUC-JP"},
    {Encoding::Iso2022Jp, "ISO-2022-JP", "ISO-2022-JP"},
    {Encoding::ShiftJis, "Shift_JIS", "windows-31j"},
    {Encoding::EucKr, "EUC-KR", "windows-949"},
    {Encoding::Replacement, "replacement", nullptr},
    {Encoding::Utf16Be, "UTF-16BE", nullptr},
    {Encoding::Utf16Le, "UTF-16LE", nullptr},
    {Encoding::XUserDefined, "x-user-defined", nullptr},
};

// A linear search over the forty rows. Looking up an encoding this table does not list yields the
// first row, so encoding_name answers "UTF-8" and the ICU name is null.
const EncodingInfo& info_of(Encoding encoding) {
  for (const auto& info : kEncodings) {
    if (info.encoding == encoding) return info;
  }
  return kEncodings[0];
}

// The replacement text appended once for each unit or sequence that cannot be decoded.
constexpr const char* kReplacement = "\xEF\xBF\xBD";

// Single-byte encodings decoded by our own tables: bytes below 0x80 are ASCII, the table gives
// 0x80..0xFF.
using HighTable = std::array<char16_t, 128>;

// windows-1252 as the Encoding Standard maps it: 0x80..0x9F from this list (bytes Windows leaves
// undefined map to the C1 control of the same number), 0xA0..0xFF to the same code point.
constexpr HighTable make_windows_1252() {
  // The 32 code points for bytes 0x80..0x9F in byte order: byte 0x80 maps to c1[0] and byte 0x9F
  // to c1[31].
  constexpr char16_t c1[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
  };
  HighTable table{};
  // Index i stands for byte 0x80 + i. For i of 32 or more, the code point equals the byte, e.g.
  // byte 0xE9 is index 0x69, giving 0x80 + 0x69 = 0xE9.
  for (int i = 0; i < 128; ++i) table[i] = i < 32 ? c1[i] : static_cast<char16_t>(0x80 + i);
  return table;
}

// ISO-8859-16 (the system's converter data may lack it): 0x80..0x9F are the C1 controls.
constexpr HighTable make_iso_8859_16() {
  // Code points for bytes 0xA0..0xFF in byte order: byte 0xA0 maps to upper[0].
  constexpr char16_t upper[96] = {
      0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218, 0x00AB, 0x0179, 0x00AD,
      0x017A, 0x017B, 0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D, 0x00B6, 0x00B7, 0x017E, 0x010D, 0x0219, 0x00BB,
      0x0152, 0x0153, 0x0178, 0x017C, 0x00C0, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9,
      0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A,
      0x0170, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0118, 0x021A, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107,
      0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x0144, 0x00F2, 0x00F3,
      0x00F4, 0x0151, 0x00F6, 0x015B, 0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF,
  };
  HighTable table{};
  // Bytes 0x80..0x9F map to the same number. From 0xA0 on, index i reads upper[i - 32], so byte
  // 0xA0 (i = 32) takes upper[0].
  for (int i = 0; i < 128; ++i) table[i] = i < 32 ? static_cast<char16_t>(0x80 + i) : upper[i - 32];
  return table;
}

// Built once at compile time, so decoding never rebuilds a table.
constexpr HighTable kWindows1252 = make_windows_1252();
constexpr HighTable kIso8859_16 = make_iso_8859_16();

// Decodes any single-byte encoding given its high-half table. Every input byte yields exactly one
// code point, so this decoder never produces replacement text.
std::string decode_single_byte(std::string_view bytes, const HighTable& table) {
  std::string out;
  // A size guess only: each high byte can grow to two or three UTF-8 bytes, and the string grows
  // past the reservation as needed.
  out.reserve(bytes.size() + bytes.size() / 4);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out.push_back(ch);
    } else {
      // Bytes of 0x80 and above index the table from zero, so byte 0x80 reads table[0] and byte
      // 0xFF reads table[127].
      append_utf8(out, table[b - 0x80]);
    }
  }
  return out;
}

// Bytes below 0x80 pass through unchanged. Each higher byte maps to its own code point in a
// consecutive block, so the original bytes can be recovered from the text.
std::string decode_x_user_defined(std::string_view bytes) {
  std::string out;
  // Each high byte becomes a three-byte UTF-8 sequence, so three bytes per input byte covers the
  // worst case.
  out.reserve(bytes.size() * 3);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out.push_back(ch);
    } else {
      // Byte 0x80 gives 0xF780 and byte 0xFF gives 0xF7FF.
      append_utf8(out, 0xF780 + (b - 0x80));
    }
  }
  return out;
}

// Decodes UTF-16 code units, read two bytes at a time in the given byte order, and joins surrogate
// pairs into one code point. Malformed units become replacement text rather than stopping the
// decode.
std::string decode_utf16(std::string_view bytes, bool big_endian) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  // Reads the code unit starting at byte i. The caller must first check that i + 1 is in range.
  auto unit_at = [&](std::size_t i) -> char16_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return big_endian ? static_cast<char16_t>((a << 8) | b) : static_cast<char16_t>((b << 8) | a);
  };
  std::size_t i = 0;
  // Runs only while a whole two-byte unit remains; a lone final byte is handled after the loop.
  while (i + 1 < bytes.size()) {
    const char16_t unit = unit_at(i);
    i += 2;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 < bytes.size()) {
        const char16_t next = unit_at(i);
        if (next >= 0xDC00 && next <= 0xDFFF) {
          i += 2;
          // Example: lead 0xD800 with trail 0xDC01 gives 0x10000 + (0 << 10) + 1 = 0x10001.
          append_utf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (next - 0xDC00));
          continue;
        }
      }
      // i was not advanced past the following unit, so that unit is decoded on its own in the next
      // pass rather than lost.
      out += kReplacement;  // a lead surrogate without its trail
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out += kReplacement;  // a trail surrogate alone
    } else {
      append_utf8(out, unit);
    }
  }
  // With five bytes, the loop takes units at 0 and 2, leaves i at 4, and appends one replacement
  // for byte 4.
  if (i < bytes.size()) out += kReplacement;  // an odd byte at the end
  return out;
}

// Deleter for unique_ptr, so the converter is closed on every return path. unique_ptr does not
// call it when ucnv_open returned null.
struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// Decodes through an ICU converter, opened anew for each call. The UTF-16 output is converted to
// UTF-8 with the same surrogate rules as decode_utf16.
std::string decode_with_icu(std::string_view bytes, const char* converter_name) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(converter_name, &status));
  // If the converter cannot be opened, the bytes are decoded as UTF-8 rather than reported as an
  // error.
  if (U_FAILURE(status) || !converter) return lossy_utf8(bytes);  // no converter: read as UTF-8

  std::string out;
  out.reserve(bytes.size() * 2);
  // ICU writes UTF-16 into this fixed buffer; longer input is converted over several rounds of the
  // loop below.
  std::array<UChar, 4096> buffer{};
  const char* source = bytes.data();
  const char* source_end = bytes.data() + bytes.size();
  // Kept across rounds, so a surrogate pair split at a buffer boundary is still joined when its
  // trail arrives in the next round.
  char16_t pending_lead = 0;
  auto emit_units = [&](const UChar* begin, const UChar* end) {
    for (const UChar* p = begin; p != end; ++p) {
      const char16_t unit = *p;
      // A lead is waiting: a trail completes the pair. Anything else emits one replacement for the
      // lead, then falls through so the current unit is decoded normally.
      if (pending_lead != 0) {
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
          append_utf8(out, 0x10000 + ((static_cast<char32_t>(pending_lead) - 0xD800) << 10) + (unit - 0xDC00));
          pending_lead = 0;
          continue;
        }
        out += kReplacement;
        pending_lead = 0;
      }
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        pending_lead = unit;
      } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        out += kReplacement;
      } else {
        append_utf8(out, unit);
      }
    }
  };
  // Each round advances source and refills the buffer from its start. The loop repeats only while
  // ICU reports a full buffer; on success or any other error it stops after emitting what was
  // written.
  for (;;) {
    UChar* target = buffer.data();
    // Reset before each call, because the previous round left the overflow code in status.
    status = U_ZERO_ERROR;
    ucnv_toUnicode(converter.get(), &target, buffer.data() + buffer.size(), &source, source_end, nullptr,
                   /*flush=*/true, &status);
    emit_units(buffer.data(), target);
    if (status == U_BUFFER_OVERFLOW_ERROR) continue;
    break;
  }
  // A lead surrogate at the very end of the output has no trail to pair with.
  if (pending_lead != 0) out += kReplacement;
  return out;
}

}  // namespace

// The label is normalized with trim_ascii and ascii_lower before the search, so " UTF8 " finds
// "utf8" and gives Utf8. An unknown label gives nullopt.
std::optional<Encoding> encoding_for_label(std::string_view label) {
  const std::string key = ascii_lower(trim_ascii(label));
  const auto* end = std::end(kLabels);
  // Binary search over kLabels. This holds only while the table stays in byte order, so a new
  // label must be inserted in its sorted place or lookups near it may miss.
  const auto* found = std::lower_bound(std::begin(kLabels), end, key,
                                       [](const Label& entry, const std::string& k) { return entry.label < k; });
  // lower_bound gives the first entry not less than the key; only an exact match counts, so a
  // prefix such as "utf" finds nothing.
  if (found == end || found->label != key) return std::nullopt;
  return found->encoding;
}

std::string_view encoding_name(Encoding encoding) { return info_of(encoding).name; }

// Every encoding yields UTF-8 output. Invalid input is replaced with replacement text rather than
// rejected.
std::string decode_bytes(std::string_view bytes, Encoding encoding) {
  switch (encoding) {
    case Encoding::Utf8:
      return lossy_utf8(bytes);
    case Encoding::Windows1252:
      return decode_single_byte(bytes, kWindows1252);
    case Encoding::Iso8859_16:
      return decode_single_byte(bytes, kIso8859_16);
    case Encoding::Utf16Le:
      return decode_utf16(bytes, false);
    case Encoding::Utf16Be:
      return decode_utf16(bytes, true);
    case Encoding::XUserDefined:
      return decode_x_user_defined(bytes);
    case Encoding::Replacement:
      // The whole input, whatever its length, collapses to a single replacement; empty input stays
      // empty.
      return bytes.empty() ? std::string() : std::string(kReplacement);
    default:
      // Each encoding that kEncodings lists and that reaches this branch has a non-null ICU
      // converter name there.
      return decode_with_icu(bytes, info_of(encoding).icu_name);
  }
}

// A leading byte-order prefix overrides fallback and is stripped before decoding. Example: the
// bytes FF FE 41 00 are decoded as UTF-16LE from the 41 00 onward, giving "A".
std::string decode_with_bom(std::string_view bytes, Encoding fallback) {
  // The three-byte UTF-8 prefix is checked first; the two UTF-16 prefixes differ from it and from
  // each other, so at most one of the three matches.
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return decode_bytes(bytes.substr(3), Encoding::Utf8);
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") return decode_bytes(bytes.substr(2), Encoding::Utf16Le);
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") return decode_bytes(bytes.substr(2), Encoding::Utf16Be);
  return decode_bytes(bytes, fallback);
}

}  // namespace tasks_core
