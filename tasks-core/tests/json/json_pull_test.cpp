/*
 * Tests JsonPull, a pull reader that the caller drives value by value. The caller opens objects
 * and arrays, walks members or elements, and reads typed scalars. finish then refuses anything
 * after the value. The first failure is kept, and failed() and error() report it with a line and
 * column. Decoded strings are checked against nlohmann::json, and the error texts, number ranges
 * and depth limit are pinned exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/json_pull.hpp"

using namespace tasks_core;

namespace {

// Skips the whole text as one value; answers the error, or "" when it was valid JSON.
std::string skip_error(std::string_view text) {
  // skip_value consumes a value of any type. finish then refuses trailing content, and because the
  // first failure is kept, the returned text comes from whichever step failed first.
  JsonPull json(text);
  json.skip_value();
  json.finish();
  return json.failed() ? json.error() : std::string();
}

}  // namespace

TEST(JsonPull, ReadsRecordsInDocumentOrder) {
  JsonPull json(
      " {\"name\":\"caf\\u00e9 \\ud83d\\ude00\\n\",\"n\":-12,\"list\":[1,2],\"flag\":true,\"none\":null} \r\n");
  std::string key, name;
  std::int64_t n = 0;
  std::vector<std::uint64_t> list;
  bool flag = false;
  std::vector<std::string> keys;
  // The argument names the expected type and appears in the message when the value is not an
  // object.
  ASSERT_TRUE(json.begin_object("struct R"));
  // next_member fills key and returns false at the closing brace. Each branch reads the member's
  // value before the next key is asked for.
  while (json.next_member(key)) {
    keys.push_back(key);
    if (key == "name") {
      json.read_string(name);
    } else if (key == "n") {
      json.read_i64(n);
    } else if (key == "list") {
      // next_element returns false at ']', and emplace_back hands each read a fresh slot.
      json.begin_array("a sequence");
      while (json.next_element()) json.read_u64(list.emplace_back());
    } else if (key == "flag") {
      json.read_bool(flag);
    } else {
      // take_null returns true when the value is null, and the null is consumed.
      EXPECT_TRUE(json.take_null());
    }
  }
  // A successful finish shows that the object was closed and only whitespace followed it.
  EXPECT_TRUE(json.finish()) << json.error();
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "n", "list", "flag", "none"}));
  EXPECT_EQ(name, "caf\xC3\xA9 \xF0\x9F\x98\x80\n");
  EXPECT_EQ(n, -12);
  EXPECT_EQ(list, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_TRUE(flag);
}

TEST(JsonPull, StringsDecodeWithTheirEscapesAnywhereAmongPlainBytes) {
  // Each piece at each place of a string longer than two words, once and twice in a row (the
  // reader takes eight bytes at a time and some escapes on the way): as the library decodes it.
  const std::vector<std::string> pieces = {"\\n", "\\r\\n",  "\\\\",     "\\\"",         "\\t",
                                           "\\/", "\\u00e9", "\xC3\xA9", "\xE6\x96\x99", "\xF0\x9F\x98\x80"};
  // The 20 plain bytes make the string longer than two 8-byte words, so each piece lands on word
  // boundaries and inside words.
  const std::string plain = "abcdefghijklmnopqrst";
  for (const std::string& piece : pieces) {
    for (std::size_t at = 0; at <= plain.size(); ++at) {
      for (const std::string& inner : {piece, piece + piece}) {
        // For example, at 3 with "\\n", the text is "abc\ndefghijklmnopqrst" in quotes.
        const std::string text = "\"" + plain.substr(0, at) + inner + plain.substr(at) + "\"";
        JsonPull json(text);
        std::string out;
        EXPECT_TRUE(json.read_string(out) && json.finish()) << text << ": " << json.error();
        // nlohmann::json decodes the same text as the reference answer.
        EXPECT_EQ(out, nlohmann::json::parse(text).get<std::string>()) << text;
      }
    }
  }
  // A control byte or a bad sequence is refused wherever it stands, after an escape too.
  for (const std::string& bad : {std::string("\x01"), std::string("\xC3"), std::string("\\n\n")}) {
    // Each bad piece is a raw control byte, a lead byte without its continuation, or a raw newline
    // right after an escape. Each is tried at every position.
    for (std::size_t at = 0; at <= plain.size(); ++at) {
      const std::string text = "\"" + plain.substr(0, at) + bad + plain.substr(at) + "\"";
      EXPECT_FALSE(skip_error(text).empty()) << text;
    }
  }
}

// Repeated keys are not merged. Each member is handed over in document order.
TEST(JsonPull, RepeatedKeysAreHandedToTheCaller) {
  JsonPull json("{\"a\":1,\"a\":2}");
  std::string key;
  std::vector<std::uint64_t> values;
  ASSERT_TRUE(json.begin_object("map"));
  while (json.next_member(key)) json.read_u64(values.emplace_back());
  EXPECT_TRUE(json.finish());
  EXPECT_EQ(values, (std::vector<std::uint64_t>{1, 2}));
}

TEST(JsonPull, RefusesWhatIsNotStrictJson) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Line and column numbers start at 1, except that empty input reports column 0. Numbers whose
  // magnitude overflows a double are refused even while being skipped. A depth of 129 brackets
  // fails at the bracket that exceeds the limit.
  const std::vector<Case> cases = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\xEF\xBB\xBF{}", "unexpected byte order mark at line 1 column 1"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{}\n\x0c", "trailing characters at line 2 column 1"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{a:1}", "key must be a string at line 1 column 2"},
      {"[01]", "invalid number at line 1 column 3"},
      {"[1.]", "invalid number at line 1 column 4"},
      {"[-]", "invalid number at line 1 column 3"},
      // Found by fuzzing against the strict reader, which refuses numbers beyond a double's range.
      {"[1.5e442]", "number out of range at line 1 column 8"},
      {"{\"skipped\":-1e400}", "number out of range at line 1 column 17"},
      {"[nul]", "expected ident at line 1 column 5"},
      {"[\"a\x01\"]", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
      {"[\"\xC3\x28\"]", "invalid unicode code point at line 1 column 3"},
      {"[\"\\ud800\"]", "lone leading surrogate in hex escape at line 1 column 9"},
      {"[\"\\udc00\"]", "lone trailing surrogate in hex escape at line 1 column 9"},
      {"[\"\\x\"]", "invalid escape at line 1 column 4"},
      {"[\"abc", "EOF while parsing a string at line 1 column 5"},
      {"{\"a\":[", "EOF while parsing a list at line 1 column 6"},
      {std::string(129, '[') + std::string(129, ']'), "recursion limit exceeded at line 1 column 129"},
  };
  for (const Case& c : cases) EXPECT_EQ(skip_error(c.text), c.error) << c.text;

  // Exactly 128 nested arrays are accepted.
  EXPECT_EQ(skip_error(std::string(128, '[') + std::string(128, ']')), "");
  // Underflow is read as 0 and the largest double is accepted, so only overflow is refused.
  EXPECT_EQ(skip_error("[1e-400,1.7976931348623157e308]"), "");  // tiny numbers read as 0
  EXPECT_EQ(skip_error(" \t\r\n{\"x\":{\"y\":[1,-2.5e3,\"\\/\",true,false,null,{}]}} \n"), "");
}

TEST(JsonPull, IntegersMustBeWholeAndInRange) {
  struct Case {
    std::string text;
    int kind;           // 0: u64, 1: u32, 2: i64
    std::string error;  // "" when read
  };
  // Beyond u64, or with a fraction or an exponent, a number is named as floating point. A whole
  // number out of the target's range is named as an integer. "-0" reads as an i64.
  const std::vector<Case> cases = {
      {"18446744073709551615", 0, ""},
      {"18446744073709551616", 0,
       "invalid type: floating point `18446744073709551616`, expected u64 at line 1 column 1"},
      {"-1", 0, "invalid value: integer `-1`, expected u64 at line 1 column 1"},
      {"1.0", 0, "invalid type: floating point `1.0`, expected u64 at line 1 column 1"},
      {"1e2", 1, "invalid type: floating point `1e2`, expected u32 at line 1 column 1"},
      {"4294967295", 1, ""},
      {"4294967296", 1, "invalid value: integer `4294967296`, expected u32 at line 1 column 1"},
      {"\"7\"", 1, "invalid type: string \"7\", expected u32 at line 1 column 1"},
      {"null", 2, "invalid type: null, expected i64 at line 1 column 1"},
      {"-9223372036854775808", 2, ""},
      {"9223372036854775807", 2, ""},
      {"9223372036854775808", 2, "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 1"},
      {"-9223372036854775809", 2,
       "invalid type: floating point `-9223372036854775809`, expected i64 at line 1 column 1"},
      {"-0", 2, ""},
  };
  for (const Case& c : cases) {
    JsonPull json(c.text);
    std::uint64_t u64 = 0;
    std::uint32_t u32 = 0;
    std::int64_t i64 = 0;
    if (c.kind == 0) json.read_u64(u64);
    if (c.kind == 1) json.read_u32(u32);
    if (c.kind == 2) json.read_i64(i64);
    json.finish();
    // The error comes from whichever of the read or finish failed first.
    EXPECT_EQ(json.failed() ? json.error() : "", c.error) << c.text;
  }
  JsonPull low("-9223372036854775808");
  std::int64_t value = 0;
  EXPECT_TRUE(low.read_i64(value));
  // The lowest i64 must come back exact, with no overflow on the way.
  EXPECT_EQ(value, INT64_MIN);
}

TEST(JsonPull, TypeErrorsNameTheValueFound) {
  struct Case {
    std::string text;
    std::string error;
  };
  // The column points at the value's first byte after leading whitespace, so " 2.5" reports column
  // 2.
  const std::vector<Case> cases = {
      {"null", "invalid type: null, expected a sequence at line 1 column 1"},
      {"{}", "invalid type: map, expected a sequence at line 1 column 1"},
      {"true", "invalid type: boolean `true`, expected a sequence at line 1 column 1"},
      {" 2.5", "invalid type: floating point `2.5`, expected a sequence at line 1 column 2"},
      {"\"x\"", "invalid type: string \"x\", expected a sequence at line 1 column 1"},
  };
  for (const Case& c : cases) {
    JsonPull json(c.text);
    EXPECT_FALSE(json.begin_array("a sequence"));
    EXPECT_EQ(json.error(), c.error);
    // The first failure is kept.
    json.fail("later");
    EXPECT_EQ(json.error(), c.error);
  }
}
