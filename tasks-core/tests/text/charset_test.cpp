/*
 * Checks the charset layer through its public calls: `encoding_for_label` maps label texts to
 * `Encoding` values, `decode_bytes` turns bytes in a given encoding into UTF-8, and
 * `decode_with_bom` lets a leading byte order mark override the encoding it is given. The tests
 * are table-driven, and each failure message names the label or the encoding so the failing case
 * can be found. The last test opens every legacy encoding once and shows that a sample sequence
 * gives a real character rather than the replacement character.
 */
#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include "text/charset.hpp"

using namespace tasks_core;

namespace {
const std::string kFffd = "\xEF\xBF\xBD";
}

// The cases expect labels to be trimmed of surrounding white space and matched without regard to
// case. A near miss such as "latin-1", an unlisted encoding, or the empty label gives no encoding.
TEST(CharsetTest, LabelsFollowTheEncodingStandard) {
  struct Case {
    std::string label;
    // `std::nullopt` marks a label that must not be recognised.
    std::optional<Encoding> encoding;
  };
  const Case cases[] = {
      {"utf-8", Encoding::Utf8},
      {"  UTF8\t", Encoding::Utf8},
      {"iso-8859-1", Encoding::Windows1252},  // Latin-1 labels all mean windows-1252
      {"Latin1", Encoding::Windows1252},
      {"us-ascii", Encoding::Windows1252},
      {"utf-16", Encoding::Utf16Le},
      {"unicodefffe", Encoding::Utf16Be},
      {"iso-8859-9", Encoding::Windows1254},
      {"koi8-ru", Encoding::Koi8U},
      {"iso-2022-kr", Encoding::Replacement},
      {"shift_jis", Encoding::ShiftJis},
      {"x-user-defined", Encoding::XUserDefined},
      {"utf-32", std::nullopt},
      {"latin-1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(encoding_for_label(c.label), c.encoding) << c.label;
}

// Covers malformed UTF-8, where each bad run gives one replacement. It also covers UTF-16 in both
// byte orders, surrogate pairs, a lone lead surrogate and an odd trailing byte. The replacement
// encoding turns any non-empty input into a single U+FFFD and empty input into empty text.
TEST(CharsetTest, DecodesEachKindOfEncoding) {
  struct Case {
    std::string bytes;
    Encoding encoding;
    std::string text;
  };
  // Inputs holding NUL bytes use `std::string(pointer, length)`, since building them from a plain
  // literal would stop at the first NUL. Literals are split where a hex escape is followed by a
  // letter that is also a hex digit, because the escape would otherwise absorb that letter.
  const Case cases[] = {
      {"caf\xC3\xA9", Encoding::Utf8, "caf\xC3\xA9"},
      {"a\xFF"
       "b\xE2\x82",
       Encoding::Utf8, "a" + kFffd + "b" + kFffd},
      // windows-1252: 0x80 is the euro sign, 0x81 (undefined in Windows) is the C1 control U+0081.
      {"\x80\x81\xE9", Encoding::Windows1252, "\xE2\x82\xAC\xC2\x81\xC3\xA9"},
      {std::string("a\0\xAC\x20", 4), Encoding::Utf16Le, "a\xE2\x82\xAC"},
      {std::string("\0a\x20\xAC", 4), Encoding::Utf16Be, "a\xE2\x82\xAC"},
      {std::string("\x3D\xD8\x00\xDE", 4), Encoding::Utf16Le, "\xF0\x9F\x98\x80"},  // surrogate pair
      {std::string("\x3D\xD8"
                   "a\0",
                   4),
       Encoding::Utf16Le, kFffd + "a"},                          // lone lead surrogate
      {std::string("a\0b", 3), Encoding::Utf16Le, "a" + kFffd},  // odd trailing byte
      {"anything", Encoding::Replacement, kFffd},
      {"", Encoding::Replacement, ""},
      {"a\x80", Encoding::XUserDefined, "a\xEF\x9E\x80"},
      {"\xE1\xE2", Encoding::Koi8R, "\xD0\x90\xD0\x91"},  // А Б
      {"\x82\xA0", Encoding::ShiftJis, "\xE3\x81\x82"},   // あ
      {"\xC1", Encoding::Windows1251, "\xD0\x91"},        // Б
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_bytes(c.bytes, c.encoding), c.text) << encoding_name(c.encoding) << ": " << c.bytes;
  }
}

// A mark at the start selects UTF-8, UTF-16LE or UTF-16BE whatever the fallback is, and the mark
// itself does not appear in the output.
TEST(CharsetTest, ByteOrderMarkOverridesTheGivenEncoding) {
  EXPECT_EQ(decode_with_bom("\xEF\xBB\xBFx\xC3\xA9", Encoding::Windows1252), "x\xC3\xA9");
  EXPECT_EQ(decode_with_bom(std::string("\xFF\xFEh\0i\0", 6), Encoding::Utf8), "hi");
  EXPECT_EQ(decode_with_bom(std::string("\xFE\xFF\0h\0i", 6), Encoding::Windows1252), "hi");
  EXPECT_EQ(decode_with_bom("\xE9", Encoding::Windows1252), "\xC3\xA9");  // no mark: the fallback
}

TEST(CharsetTest, EveryLegacyEncodingHasAConverter) {
  // A legacy byte sequence decodes to a real character in each encoding; a converter that failed
  // to open would fall back to UTF-8 and give U+FFFD.
  struct Case {
    Encoding encoding;
    std::string bytes;
  };
  const Case cases[] = {
      {Encoding::Ibm866, "\xC1"},       {Encoding::Iso8859_2, "\xC1"},   {Encoding::Iso8859_3, "\xC1"},
      {Encoding::Iso8859_4, "\xC1"},    {Encoding::Iso8859_5, "\xC1"},   {Encoding::Iso8859_6, "\xC1"},
      {Encoding::Iso8859_7, "\xC1"},    {Encoding::Iso8859_8, "\xE0"},   {Encoding::Iso8859_8I, "\xE0"},
      {Encoding::Iso8859_10, "\xC1"},   {Encoding::Iso8859_13, "\xC1"},  {Encoding::Iso8859_14, "\xC1"},
      {Encoding::Iso8859_15, "\xA4"},   {Encoding::Iso8859_16, "\xA4"},  {Encoding::Koi8U, "\xC1"},
      {Encoding::Macintosh, "\xC1"},    {Encoding::Windows874, "\xC1"},  {Encoding::Windows1250, "\xC1"},
      {Encoding::Windows1253, "\xC1"},  {Encoding::Windows1254, "\xC1"}, {Encoding::Windows1255, "\xE0"},
      {Encoding::Windows1256, "\xC1"},  {Encoding::Windows1257, "\xC1"}, {Encoding::Windows1258, "\xC1"},
      {Encoding::XMacCyrillic, "\xC1"}, {Encoding::Gbk, "\xB0\xA1"},     {Encoding::Gb18030, "\xB0\xA1"},
      {Encoding::Big5, "\xA4\x40"},     {Encoding::EucJp, "\xA4\xA2"},   {Encoding::Iso2022Jp, "\x1B$B$\"\x1B(B"},
      {Encoding::EucKr, "\xB0\xA1"},
  };
  for (const auto& c : cases) {
    const std::string text = decode_bytes(c.bytes, c.encoding);
    // Checked first, because an empty result would also pass the search on the next line.
    EXPECT_FALSE(text.empty()) << encoding_name(c.encoding);
    EXPECT_EQ(text.find(kFffd), std::string::npos) << encoding_name(c.encoding) << " gave " << text;
  }
  // ASCII bytes come through the multi-byte converter unchanged.
  EXPECT_EQ(decode_bytes("plain <x/>", Encoding::Gb18030), "plain <x/>");
}
