#include <gtest/gtest.h>

#include "text/text.hpp"

using namespace tasks_core;

TEST(TextTest, AsciiCaseFoldingLeavesOtherBytesAlone) {
  EXPECT_TRUE(ascii_iequals("VTODO", "vtodo"));
  EXPECT_FALSE(ascii_iequals("VTODO", "VTODOS"));
  EXPECT_FALSE(ascii_iequals("\xC3\x84", "\xC3\xA4"));  // Ä vs ä: not ASCII, not folded
  EXPECT_EQ(ascii_upper("due;tzid=\xC3\xA4"), "DUE;TZID=\xC3\xA4");
  EXPECT_TRUE(ascii_istarts_with("Https://x", "https:"));
}

TEST(TextTest, TrimUnicodeWhiteSpace) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"  a b \t\r\n", "a b"},
      {"\xC2\xA0x\xE3\x80\x80", "x"},      // no-break space, ideographic space
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // zero-width space is not White_Space
      {"\xE2\x80\xA8", ""},                // line separator
      {"a\xFF ", "a\xFF"},                 // invalid byte is not trimmed
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(std::string(trim(c.in)), c.out) << c.in;
  EXPECT_EQ(white_space_at("a\xE3\x80\x80", 1), 3u);
  EXPECT_EQ(white_space_at("\t", 0), 1u);
  EXPECT_EQ(white_space_at("a", 0), 0u);
  EXPECT_EQ(white_space_at("\xE2\x80\x8B", 0), 0u);
  EXPECT_EQ(white_space_at("\xC2", 0), 0u);
  EXPECT_EQ(white_space_at(" ", 1), 0u);
}

TEST(TextTest, LossyUtf8ReplacesMaximalSubparts) {
  struct Case {
    std::string in, out;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", "plain"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xE2\x82", r},  // truncated three-byte sequence: one replacement
      {"\xE2\x82"
       "x",
       r + "x"},
      {"\xED\xA0\x80", r + r + r},  // surrogate: each byte its own subpart
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xC0\xAF", r + r},  // overlong
  };
  for (const auto& c : cases) EXPECT_EQ(lossy_utf8(c.in), c.out);
}

// The eight-byte reads meet a non-ASCII byte in each place of a word, in the tail after the last
// whole word, and when the search starts inside a word.
TEST(TextTest, Utf8ChecksFindNonAsciiBytesAnywhere) {
  const std::string ascii(40, 'a');
  EXPECT_EQ(find_non_ascii(ascii), ascii.size());
  EXPECT_EQ(find_non_ascii(""), 0u);
  for (std::size_t at = 0; at < ascii.size(); ++at) {
    std::string valid = ascii;
    valid.replace(at, 1, "\xC3\xA4");
    std::string broken = ascii;
    broken[at] = '\xC3';
    EXPECT_EQ(find_non_ascii(valid), at) << at;
    EXPECT_EQ(find_non_ascii(valid, at / 2), at) << at;
    EXPECT_EQ(find_non_ascii(valid, at + 2), valid.size()) << at;
    EXPECT_TRUE(is_valid_utf8(valid)) << at;
    EXPECT_FALSE(is_valid_utf8(broken)) << at;
  }
}

TEST(TextTest, PercentDecodeAndPrefixes) {
  EXPECT_EQ(percent_decode("a%20b%2fc%2F"), "a b/c/");
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
  EXPECT_EQ(percent_decode("%C3%A4"), "\xC3\xA4");
  EXPECT_EQ(utf8_length("a\xC3\xA4\xE2\x82\xAC"), 3u);
  EXPECT_EQ(std::string(utf8_prefix("a\xC3\xA4\xE2\x82\xAC"
                                    "b",
                                    3)),
            "a\xC3\xA4\xE2\x82\xAC");
  EXPECT_EQ(std::string(utf8_prefix("ab", 5)), "ab");
  EXPECT_TRUE(has_control_chars("FREQ=DAILY\r\nX:1"));
  EXPECT_TRUE(has_control_chars("a\xC2\x85"));
  EXPECT_FALSE(has_control_chars("FREQ=WEEKLY;BYDAY=MO \xC3\xA4"));
}
