/*
 * Tests the JSON text appenders that build output directly into a std::string, using the library
 * writer as the reference. append_json_string must match nlohmann::json::dump byte for byte on
 * valid UTF-8 and replace invalid UTF-8 once per maximal subpart. json_plain_prefix must report
 * how many leading bytes of an eight-byte word need no special handling. The task test checks that
 * append_task_json matches to_json_text(task_to_json(task)) and a stored fixture file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "json/json_strict.hpp"
#include "json/json_text.hpp"
#include "model/model_json.hpp"
#include "model/task_json_text.hpp"

using namespace tasks_core;

namespace {

// append_json_string appends to an existing buffer, so starting from an empty one yields exactly
// the quoted string.
std::string string_json(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

// Reading in binary mode keeps CRLF line ends byte for byte. A missing file gives an empty string.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(JsonText, ThePlainPrefixOfEightBytesEndsAtTheFirstByteToLookAt) {
  // Each byte that needs a look of its own, at each place, with another such byte after it (whose
  // borrow must not move the answer) and plain neighbours of the special values on either side.
  const std::string specials = std::string("\"\\\x1f\x80\xff", 5) + std::string(1, '\0');
  // Eight plain bytes for which the prefix is the whole word (8): the printable edges ! and ~,
  // brackets, a space and DEL 0x7f.
  const std::string word = "!#[] ~\x7f a";
  ASSERT_EQ(json_plain_prefix(word.data()), 8u);
  for (const char special : specials) {
    for (std::size_t at = 0; at < 8; ++at) {
      for (const char after : specials) {
        std::string bytes = word;
        bytes[at] = special;
        // The last position has no following byte inside the word, so only the special byte itself
        // is placed there.
        if (at + 1 < 8) bytes[at + 1] = after;
        // The expected answer is the index of the special byte, whatever follows it; a quote at
        // index 3 gives 3.
        EXPECT_EQ(json_plain_prefix(bytes.data()), at)
            << "special " << int(special) << " at " << at << " then " << int(after);
      }
    }
  }
}

TEST(JsonText, StringsAreEscapedLikeTheLibraryWriter) {
  const std::vector<std::string> cases = {
      "",
      "plain",
      "quote \" and backslash \\ and slash /",
      std::string("controls \b\f\n\r\t \x01\x1f\x7f end"),
      std::string("nul \0 inside", 12),
      "BEGIN:VCALENDAR\r\nSUMMARY:Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\r\nEND:VCALENDAR\r\n",
  };
  for (const std::string& text : cases) {
    EXPECT_EQ(string_json(text), nlohmann::json(text).dump()) << text;
  }
  EXPECT_EQ(string_json("a\x01z"), "\"a\\u0001z\"");
}

// Each maximal subpart becomes one U+FFFD. A cut three-byte sequence is one subpart, while an
// encoded surrogate (ED A0 80) is three, because A0 may not follow ED. Every result must also pass
// the strict parser.
TEST(JsonText, InvalidUtf8IsReplacedPerMaximalSubpart) {
  struct Case {
    std::string text;
    std::string json;
  };
  const std::vector<Case> cases = {
      {"a\xFFz", "\"a\xEF\xBF\xBDz\""},
      {"\xE2\x82", "\"\xEF\xBF\xBD\""},                              // a cut sequence is one subpart
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate: three
      {"q\"\xC0\n", "\"q\\\"\xEF\xBF\xBD\\n\""},
  };
  for (const Case& c : cases) {
    const std::string json = string_json(c.text);
    EXPECT_EQ(json, c.json);
    EXPECT_TRUE(parse_json_strict(json).ok()) << json;
  }
}

// Covers the extreme values of both integer writers, and checks that an empty optional of any type
// writes null.
TEST(JsonText, NumbersAndNulls) {
  std::string out;
  append_json_int(out, INT64_MIN);
  out += ' ';
  append_json_uint(out, UINT64_MAX);
  out += ' ';
  append_json_nullable(out, std::optional<std::int64_t>(-3));
  out += ' ';
  append_json_nullable(out, std::optional<std::int64_t>());
  out += ' ';
  append_json_nullable(out, std::optional<std::string>());
  out += ' ';
  append_json_bool(out, false);
  EXPECT_EQ(out, "-9223372036854775808 18446744073709551615 -3 null null false");
}

// Three tasks go through both writers: one read from the fixture, a bare task with only an id, and
// one with control characters, a bad byte, empty lists and extreme numbers. Writing after an
// existing "[" checks that append_task_json appends rather than replaces.
TEST(TaskJsonText, WritesTheSameBytesAsTheTaskRecordJson) {
  const std::string full = file_text(std::string(QUORVEL_TEST_DATA) + "/task-full.ics");
  auto read = task_from_entry("/dav.php/calendars/alice/home/6C2A.ics", "/dav.php/calendars/alice/home/", full, true);
  ASSERT_TRUE(read.ok());

  Task bare;
  bare.id = "/c/1.ics";
  Task odd = read.value();
  odd.summary = "tab\there \x01 and bad \xFF byte";
  odd.categories.clear();
  odd.reminders.clear();
  odd.sort_order = INT64_MIN;
  odd.planned_minutes = UINT32_MAX;
  odd.priority = 9;

  for (const Task& task : {read.value(), bare, odd}) {
    std::string out = "[";
    append_task_json(out, task);
    out += ']';
    EXPECT_EQ(out, "[" + to_json_text(task_to_json(task)) + "]");
  }
  std::string written;
  append_task_json(written, read.value());
  // Trailing CR and LF are stripped from the fixture file, because the writer adds no final
  // newline.
  std::string expected = file_text(std::string(QUORVEL_TEST_DATA) + "/task-full.json");
  while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r')) expected.pop_back();
  EXPECT_EQ(written, expected);
}
