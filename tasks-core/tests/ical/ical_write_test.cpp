/*
 * Tests write_ical. Each property is written as one content line folded at 75 octets, and a fold
 * never cuts inside a UTF-8 sequence, even on invalid bytes. Parameter values are quoted only when
 * needed. Nested components are written in order, and output is appended to a given string.
 * split_crlf and written_lines turn the output back into the physical lines of one property. Round
 * trips on a stored calendar, on loose input and on random trees show that parse_ical reads back
 * what was written, and a last test covers the line-break check.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "ical/ical.hpp"
#include "ical_test_print.hpp"
#include "temp_folder.hpp"

using namespace tasks_core;

namespace {

// The text must be made only of CRLF-ended lines. A trailing piece without CRLF records a failure
// and is dropped, while a bare LF stays inside its line.
std::vector<std::string> split_crlf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      ADD_FAILURE() << "output does not end with CRLF";
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// The physical lines a single property is written as (BEGIN and END lines left out).
std::vector<std::string> written_lines(const Property& property) {
  // The property is written as the only content of a VTODO.
  Component c{"VTODO", {property}, {}};
  std::vector<std::string> lines = split_crlf(write_ical(c));
  EXPECT_GE(lines.size(), 3u);
  if (lines.size() < 3) return {};
  // The first and last lines are dropped as BEGIN and END, and the size check comes before this
  // iterator arithmetic.
  return {lines.begin() + 1, lines.end() - 1};
}

}  // namespace

TEST(IcalWriteTest, FoldsByOctetsWithoutSplittingCharacters) {
  const std::string euro = "\xE2\x82\xAC";                                                          // three octets
  const std::string emoji = "\xF0\x9F\x98\x80";                                                     // four octets
  // value_of(n) returns n - 2 x's, so "X:" plus the value is n octets. For example, 76 gives 74
  // x's.
  auto value_of = [](std::size_t content_octets) { return std::string(content_octets - 2, 'x'); };  // after "X:"
  struct Case {
    const char* label;
    std::string value;
    std::vector<std::size_t> octets;  // content octets per physical line, leading space not counted
  };
  // The first line holds up to 75 octets, and each continuation holds 74 plus its leading space.
  // For example, 150 = 75 + 74 + 1. When a cut would fall inside a character, the line ends before
  // it. With 71 a's, "X:" makes 73 octets and the euro would take octets 74 to 76, so the lines
  // are 73 and 3 + 2. In the last case, 147 octets fill 75 + 72, the euro does not fit into the
  // two octets left, and 3 + 4 = 7 go to the third line.
  const Case cases[] = {
      {"75 octets", value_of(75), {75}},
      {"76 octets", value_of(76), {75, 1}},
      {"149 octets", value_of(149), {75, 74}},
      {"150 octets", value_of(150), {75, 74, 1}},
      {"224 octets", value_of(224), {75, 74, 74, 1}},
      {"3-octet character at octets 74-76", std::string(71, 'a') + euro + "bc", {73, 5}},
      {"3-octet character at octets 75-77", std::string(72, 'a') + euro + "b", {74, 4}},
      {"3-octet character ending at octet 75", std::string(70, 'a') + euro + "bc", {75, 2}},
      {"4-octet character at octets 73-76", std::string(70, 'a') + emoji + "z", {72, 5}},
      {"second cut inside a character", value_of(75 + 72 - 2 + 2) + euro + "tail", {75, 72, 7}},
  };
  for (const auto& c : cases) {
    const Property property{"X", {}, c.value};
    std::vector<std::string> lines = written_lines(property);
    // This assert matters because the loop indexes c.octets by line.
    ASSERT_EQ(lines.size(), c.octets.size()) << c.label;
    std::string unfolded;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string_view line = lines[i];
      if (i > 0) {
        // Every continuation must start with one space, which is stripped before its octets are
        // counted and joined.
        ASSERT_EQ(line.substr(0, 1), " ") << c.label;
        line.remove_prefix(1);
      }
      EXPECT_EQ(line.size(), c.octets[i]) << c.label << " line " << i;
      unfolded.append(line);
    }
    EXPECT_EQ(unfolded, "X:" + c.value) << c.label;
  }
}

// These values have no valid character boundary, yet each continuation must carry at least one
// octet and stay within 75.
TEST(IcalWriteTest, FoldingAlwaysProgressesOnInvalidUtf8) {
  // Runs of continuation octets, or lead octets without their continuation, must not stall the cut.
  const std::string values[] = {std::string(300, '\x80'), std::string(300, '\xC3'), std::string(300, '\xF0'),
                                "ab" + std::string(200, '\xBF') + "\xE2\x82"};
  for (const auto& value : values) {
    std::vector<std::string> lines = written_lines({"X", {}, value});
    ASSERT_FALSE(lines.empty());
    std::string unfolded = lines[0];
    for (std::size_t i = 1; i < lines.size(); ++i) {
      EXPECT_LE(lines[i].size(), 75u);
      EXPECT_GT(lines[i].size(), 1u);
      unfolded.append(lines[i].substr(1));
    }
    EXPECT_EQ(unfolded, "X:" + value);
  }
}

TEST(IcalWriteTest, ContentLinesAndParameters) {
  struct Case {
    Property property;
    std::string line;
  };
  // An empty value list is written as "Q=". A value holding ',', ';' or ':' is quoted, and its
  // double quotes become single quotes. A value without those characters is written as it is,
  // quotes included. The property value is never escaped, and names keep their case.
  const Case cases[] = {
      {{"summary", {}, "x"}, "summary:x"},
      {{"SUMMARY", {{"LANGUAGE", {"en"}}}, "Buy milk"}, "SUMMARY;LANGUAGE=en:Buy milk"},
      {{"X", {{"Q", {}}}, "v"}, "X;Q=:v"},
      {{"X", {{"P", {"a,b", "c"}}, {"Q", {}}}, "v:w"}, "X;P=\"a,b\",c;Q=:v:w"},
      {{"X", {{"P", {"say \"hi\""}}}, "v"}, "X;P=say \"hi\":v"},
      {{"X", {{"P", {"\"a\",b"}}}, "v"}, "X;P=\"'a',b\":v"},
      {{"X", {{"P", {"a;b", "c:d", ""}}}, ""}, "X;P=\"a;b\",\"c:d\",:"},
      {{"DESCRIPTION", {}, "no escaping: ; , \\"}, "DESCRIPTION:no escaping: ; , \\"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = written_lines(c.property);
    ASSERT_EQ(lines.size(), 1u) << c.line;
    EXPECT_EQ(lines[0], c.line);
  }
}

TEST(IcalWriteTest, WritesNestedComponentsAndAppends) {
  Component alarm{"VALARM", {{"ACTION", {}, "DISPLAY"}}, {}};
  Component todo{"VTODO", {{"UID", {}, "1"}}, {alarm}};
  Component cal{"VCALENDAR", {{"VERSION", {}, "2.0"}}, {todo}};
  std::string out = "prefix;";
  // The two-argument form appends to out and leaves "prefix;" in front.
  write_ical(cal, out);
  EXPECT_EQ(out,
            "prefix;BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:1\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
            "END:VALARM\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");

  // BEGIN and END lines are never folded.
  const std::string long_name(100, 'X');
  EXPECT_EQ(write_ical(Component{long_name, {}, {}}), "BEGIN:" + long_name + "\r\nEND:" + long_name + "\r\n");
}

TEST(IcalWriteTest, RealWorldCalendarRoundTripsByteForByte) {
  // A canonical object as another client writes it: CRLF, folded at 75 octets, quoted parameters,
  // time zone, two tasks (one an override), alarms, an X- property in lower case.
  const std::string text = tasks_core::read_file_text(std::string(QUORVEL_TEST_DATA) + "/other-client-tasks.ics");
  ASSERT_FALSE(text.empty());
  auto cal = parse_ical(text);
  ASSERT_TRUE(cal.ok()) << cal.error();
  // Byte-for-byte equality shows that parsing keeps every case, fold-free content and quoted
  // parameter needed to write the text again.
  EXPECT_EQ(write_ical(*cal), text);

  ASSERT_EQ(cal->components.size(), 3u);
  EXPECT_EQ(find_vtodo(*cal), 2u);  // the first VTODO carries RECURRENCE-ID
  const Component& todo = cal->components[2];
  const Property* description = find_property(todo, "DESCRIPTION");
  ASSERT_NE(description, nullptr);
  // The stored value is still escaped, and unescape_text decodes it, turning "\n" into a line
  // break.
  EXPECT_EQ(unescape_text(description->value),
            "Gr\xC3\xBC\xC3\x9F"
            "e an alle; bitte Milch, Brot und K\xC3\xA4se mitbringen.\n"
            "Zweite Zeile mit dem Emoji \xF0\x9F\x98\x80 und \xE2\x82\xAC-Preisen, damit die Zeile lang genug wird.");
  // An escaped comma stays inside one category, while an unescaped comma separates two.
  EXPECT_EQ(categories_of(todo), (std::vector<std::string>{"Einkauf", "Home,Garden"}));
  EXPECT_TRUE(find_property(todo, "X-APPLE-SORT-ORDER"));
}

TEST(IcalWriteTest, LooseInputIsRewrittenCanonically) {
  const std::string loose =
      "begin:vcalendar\nversion:2.0\nBEGIN:VTODO\nsummary;language=de:Ein sehr langer Titel, der\n"
      "  \xC3\xBC"
      "ber die Faltgrenze hinaus geht und dabei Umlaute wie \xC3\xA4\xC3\xB6\xC3\xBC enth\xC3\xA4lt\n"
      "X-P;A;B=\"x:y\":1\nEND:VTODO\nend:VCALENDAR";
  auto cal = parse_ical(loose);
  ASSERT_TRUE(cal.ok()) << cal.error();
  const std::string canonical = write_ical(*cal);
  // BEGIN and END names become upper case, and property and parameter names keep their case. The
  // continuation "  " loses one space, so "der " stays joined to the next word, and the long line
  // is folded again at 75 octets. "A" is written as "A=".
  EXPECT_EQ(canonical,
            "BEGIN:VCALENDAR\r\nversion:2.0\r\nBEGIN:VTODO\r\n"
            "summary;language=de:Ein sehr langer Titel, der \xC3\xBC"
            "ber die Faltgrenze hinaus \r\n"
            " geht und dabei Umlaute wie \xC3\xA4\xC3\xB6\xC3\xBC enth\xC3\xA4lt\r\n"
            "X-P;A=;B=\"x:y\":1\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
  // Written text reads back and is then stable. A parameter without values is written with '=',
  // so it reads back holding one empty value.
  auto again = parse_ical(canonical);
  ASSERT_TRUE(again.ok());
  // After the rewrite, A holds one empty value, unlike the loose tree, where it had none.
  EXPECT_EQ(again->components[0].properties[1].params[0], (Param{"A", {""}}));
  // Writing the re-read tree gives the same text, so canonical output is a fixed point.
  EXPECT_EQ(write_ical(*again), canonical);
}

TEST(IcalWriteTest, RandomTreesSurviveWriteAndRead) {
  // The fixed seed makes the 200 trees the same on every run.
  std::mt19937 rng(20240601);
  // Bytes 1 to 255 are drawn, so NUL never appears. CR and LF would be read back as line ends.
  // Parameter values also lose '"', because a quoted value has its quotes turned into single
  // quotes and would not read back equal.
  auto random_text = [&](std::size_t max_len, bool param_value) {
    std::uniform_int_distribution<int> len(0, static_cast<int>(max_len));
    std::uniform_int_distribution<int> byte(1, 255);
    std::string s;
    for (int n = len(rng); n > 0; --n) {
      char c = static_cast<char>(byte(rng));
      if (c == '\r' || c == '\n' || (param_value && c == '"')) c = 'q';
      s.push_back(c);
    }
    return s;
  };
  const char* names[] = {"SUMMARY", "description", "X-Long-Name-Of-A-Client", "CATEGORIES", "DUE"};
  for (int round = 0; round < 200; ++round) {
    Component todo{"VTODO", {}, {}};
    for (int p = 0; p < 6; ++p) {
      // Property names rotate with round and p, so each round uses a mix of cases and names.
      Property prop{names[(round + p) % 5], {}, random_text(260, false)};
      // Only even-numbered properties get an X-P parameter, with two values of up to 20 and 90
      // bytes.
      if (p % 2 == 0) prop.params.push_back({"X-P", {random_text(20, true), random_text(90, true)}});
      todo.properties.push_back(prop);
    }
    Component cal{"VCALENDAR", {{"VERSION", {}, "2.0"}}, {todo}};
    const std::string text = write_ical(cal);
    // Every physical line must be at most 75 octets, whatever bytes the value holds.
    for (const std::string& line : split_crlf(text)) ASSERT_LE(line.size(), 75u);
    auto back = parse_ical(text);
    ASSERT_TRUE(back.ok()) << back.error();
    // The whole tree must come back equal, including name case and parameter value lists.
    ASSERT_EQ(*back, cal) << "round " << round;
  }
}

TEST(IcalWriteTest, LineBreakCheck) {
  struct Case {
    std::string value;
    bool refused;
  };
  const Case cases[] = {
      {"FREQ=WEEKLY;BYDAY=MO", false}, {"", false}, {"a\nb", true}, {"a\rb", true}, {"FREQ=DAILY\r\n", true},
      {"tab\tis fine", false},
  };
  for (const auto& c : cases) {
    // has_line_break is true when the text holds CR or LF anywhere, and a tab does not count.
    EXPECT_EQ(has_line_break(c.value), c.refused) << c.value;
    // The label passed in starts the refusal message, and the error kind is Invalid.
    Status status = check_no_line_break("The repeat rule", c.value);
    EXPECT_EQ(!status.ok(), c.refused);
    if (!status.ok()) {
      EXPECT_EQ(status.error().kind, CoreError::Kind::Invalid);
      EXPECT_EQ(core_error_message(status.error()), "The repeat rule must not contain a line break");
    }
  }
}
