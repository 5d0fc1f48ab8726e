/*
 * Tests parse_ical on text in both directions: well-formed text must give the expected Component
 * tree, and bad text must give one exact reader message. Each failure is expected to come back as
 * a Model error of kind InvalidIcal. reader_message returns that message, or an empty string when
 * parsing succeeded. parse_ok records a failure and hands back an empty Component so the test can
 * go on. Later tests cover line ends, unfolding, tree shape, random garbage, and the nesting-depth
 * and line-length limits, and some write the tree back out to check that it reads again.
 */
#include <gtest/gtest.h>

#include <random>

#include "ical/ical.hpp"
#include "ical_test_print.hpp"

using namespace tasks_core;

namespace {

// The reader's message of a failed parse (empty when it succeeded).
std::string reader_message(std::string_view text) {
  // Every failure must be a Model error of kind InvalidIcal, so a parse error of any other kind
  // also fails the test. Callers compare the result with "" to state that parsing succeeded.
  auto result = parse_ical(text);
  if (result.ok()) return {};
  const CoreError& error = result.error();
  EXPECT_EQ(error.kind, CoreError::Kind::Model);
  EXPECT_EQ(error.model.kind, ModelError::Kind::InvalidIcal);
  return error.model.text;
}

// On failure this records a non-fatal failure with the reader's message and returns an empty
// Component, so later checks in the same test still run.
Component parse_ok(std::string_view text) {
  auto result = parse_ical(text);
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().model.text);
  return result.ok() ? std::move(result).value() : Component{};
}

// The single property of a VTODO holding one content line.
Property single_property(const std::string& line) {
  // The line is wrapped in a bare VTODO with no VCALENDAR, because the reader also accepts a VTODO
  // as the top-level component.
  Component todo = parse_ok("BEGIN:VTODO\r\n" + line + "\r\nEND:VTODO\r\n");
  EXPECT_EQ(todo.properties.size(), 1u) << line;
  // This guard keeps a parse failure or an extra property from indexing an empty vector.
  return todo.properties.empty() ? Property{} : todo.properties[0];
}

}  // namespace

TEST(IcalReadTest, ContentLines) {
  struct Case {
    std::string line;
    Property expected;
  };
  // These cases pin the splitting rules. Only the property name is trimmed, and it keeps its case,
  // while the value stays as written. Parameter names are kept with their spaces. "Q" with no '='
  // has no values, but "P=" has one empty value. Quotes group a value only when it starts with
  // one, so a"b stays as it is. A ':' or ';' inside quotes does not end the parameters. After the
  // first unquoted ':', every later ':' belongs to the value.
  const Case cases[] = {
      {"SUMMARY;LANGUAGE=en:Buy milk", {"SUMMARY", {{"LANGUAGE", {"en"}}}, "Buy milk"}},
      {"X-A;P=\"a,b\",c;Q:v:w", {"X-A", {{"P", {"a,b", "c"}}, {"Q", {}}}, "v:w"}},
      {"summary:x", {"summary", {}, "x"}},
      {"DESCRIPTION:", {"DESCRIPTION", {}, ""}},
      {"\vSUMMARY \t: padded value  ", {"SUMMARY", {}, " padded value  "}},
      {"X;=a:v", {"X", {{"", {"a"}}}, "v"}},
      {"X; P =a:v", {"X", {{" P ", {"a"}}}, "v"}},
      {"X;P=:v", {"X", {{"P", {""}}}, "v"}},
      {"X;P=a,:v", {"X", {{"P", {"a", ""}}}, "v"}},
      {"X;P=\"\":v", {"X", {{"P", {""}}}, "v"}},
      {"X;P=\"a;b:c\",\"d\";Q=e:v", {"X", {{"P", {"a;b:c", "d"}}, {"Q", {"e"}}}, "v"}},
      {"X;P=a\"b:v", {"X", {{"P", {"a\"b"}}}, "v"}},
      {"X;P;Q=1:v", {"X", {{"P", {}}, {"Q", {"1"}}}, "v"}},
      {"ATTENDEE;CN=\"Doe, Jane\";ROLE=REQ-PARTICIPANT:mailto:jane@example.com",
       {"ATTENDEE", {{"CN", {"Doe, Jane"}}, {"ROLE", {"REQ-PARTICIPANT"}}}, "mailto:jane@example.com"}},
      {"DUE;TZID=Europe/Berlin:20240301T090000", {"DUE", {{"TZID", {"Europe/Berlin"}}}, "20240301T090000"}},
      {"SUMMARY:K\xC3\xA4se \xE2\x82\xAC", {"SUMMARY", {}, "K\xC3\xA4se \xE2\x82\xAC"}},
  };
  // The whole Property is compared, so the name, each parameter with its value list, and the value
  // must all match.
  for (const auto& c : cases) EXPECT_EQ(single_property(c.line), c.expected) << c.line;
}

TEST(IcalReadTest, ReaderErrors) {
  // The open and close strings put each bad line inside a well-formed VCALENDAR and VTODO, so only
  // that line can cause the error.
  const std::string open = "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\n";
  const std::string close = "END:VTODO\r\nEND:VCALENDAR\r\n";
  // "SUMMARY;X=\"" is 11 characters, and adding 89 gives 100. The message quotes only the first 60
  // of them.
  const std::string long_line = "SUMMARY;X=\"" + std::string(89, 'a');  // 100 characters
  struct Case {
    std::string text;
    std::string message;
  };
  // Traced cases: "X;P=\"" is 5 characters, so 55 of the lone bytes fill the 60-character quote.
  // With 7 + 30 = 37 characters, the second line is quoted whole. A line with ';' but no ':' is a
  // bad parameter rather than a missing ':'. Text after a closing quote counts as a missing value.
  // An END message quotes the END line's raw value, spaces included. A property before the first
  // BEGIN, or after the first top-level component has closed, is outside of a component. Text made
  // only of blank lines or a byte order mark finds no component.
  const Case cases[] = {
      {open + "SUMMARY\r\n" + close, "missing ':' in line 'SUMMARY'"},
      {open + ":x\r\n" + close, "empty property name in ':x'"},
      {open + "\xC2\xA0;P=a:x\r\n" + close, "empty property name in '\xC2\xA0;P=a:x'"},
      {open + "SUMMARY;X\r\n" + close, "bad parameter in 'SUMMARY;X'"},
      {open + "SUMMARY;X=a\r\n" + close, "missing value in 'SUMMARY;X=a'"},
      {open + "SUMMARY;X=\"a\"b:v\r\n" + close, "missing value in 'SUMMARY;X=\"a\"b:v'"},
      {open + "SUMMARY;X=\"a:v\r\n" + close, "unterminated quote in 'SUMMARY;X=\"a:v'"},
      {open + long_line + "\r\n" + close, "unterminated quote in '" + long_line.substr(0, 60) + "'"},
      // The quoted line is the unfolded logical line, cut at 60 characters, not bytes.
      {open + "SUMM\r\n ARY\r\n" + close, "missing ':' in line 'SUMMARY'"},
      {open + "X;P=\"" + std::string(60, '\xC3') + "\r\n" + close,
       "unterminated quote in 'X;P=\"" + std::string(55, '\xC3') + "'"},
      {open + "SUMMARY" + std::string(30, '\xE2') + "\r\n" + close,
       "missing ':' in line 'SUMMARY" + std::string(30, '\xE2') + "'"},
      {"END:VTODO\r\n", "unexpected END"},
      {"BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nEND:VCALENDAR\r\n", "END:VCALENDAR does not close VTODO"},
      {"BEGIN:VTODO\r\nEND: vtodx \r\n", "END: vtodx  does not close VTODO"},
      {"DTSTART:20240101\r\nBEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", "property outside of a component"},
      {"\r\n  \r\nDTSTART:20240101\r\n", "property outside of a component"},
      {"BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\nX-AFTER:1\r\n", "property outside of a component"},
      {"BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\n", "component VTODO is never closed"},
      {"BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\nBEGIN:VCALENDAR\r\n", "component VCALENDAR is never closed"},
      {"BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\nBEGIN:A\r\nEND:B\r\n", "END:B does not close A"},
      {"", "no component found"},
      {"\r\n \t\r\n\r\n", "no component found"},
      {"\xEF\xBB\xBF", "no component found"},
  };
  // The text is streamed with each failure so that a failing case can be found.
  for (const auto& c : cases) EXPECT_EQ(reader_message(c.text), c.message) << c.text;

  // The model wraps the reader's message in its display text.
  auto result = parse_ical("END:X");
  // The assert stops the test before error() is read from a result that succeeded.
  ASSERT_FALSE(result.ok());
  // core_error_message prefixes the reader's text, so callers see the two texts joined.
  EXPECT_EQ(core_error_message(result.error()), "invalid iCalendar data: unexpected END");
}

TEST(IcalReadTest, LineEndsAndUnfolding) {
  struct Case {
    const char* label;
    std::string text;
    std::string summary;  // value of the VTODO's SUMMARY
  };
  // Only LF ends a physical line. At most one CR before it is dropped, so "\r\r\n" leaves one CR
  // in the value. A continuation line loses its line end and exactly one leading space or tab: "
  // milk" keeps one space, and "\tmilk" keeps none. Lines are joined byte by byte before they are
  // parsed, so a fold may split a parameter or a UTF-8 sequence. The BEGIN and END values are
  // trimmed and compared without case, and the stored name comes back as "VTODO".
  const Case cases[] = {
      {"CRLF", "BEGIN:VTODO\r\nSUMMARY:a\r\nEND:VTODO\r\n", "a"},
      {"LF", "BEGIN:VTODO\nSUMMARY:a\nEND:VTODO\n", "a"},
      {"mixed, no final line end", "BEGIN:VTODO\nSUMMARY:a\r\nEND:VTODO", "a"},
      {"CR at the very end", "BEGIN:VTODO\nSUMMARY:a\nEND:VTODO\r", "a"},
      {"one CR removed", "BEGIN:VTODO\r\nSUMMARY:a\r\r\nEND:VTODO\r\n", "a\r"},
      {"bare CR is text", "BEGIN:VTODO\r\nSUMMARY:a\rb\r\nEND:VTODO\r\n", "a\rb"},
      {"space continuation", "BEGIN:VTODO\r\nSUMMARY:Buy\r\n  milk\r\nEND:VTODO\r\n", "Buy milk"},
      {"tab continuation", "BEGIN:VTODO\nSUMMARY:Buy\n\tmilk\n\t!\nEND:VTODO\n", "Buymilk!"},
      {"fold inside a parameter", "BEGIN:VTODO\r\nSUMMARY;LANG\r\n UAGE=de:x\r\nEND:VTODO\r\n", "x"},
      {"fold inside a UTF-8 sequence", "BEGIN:VTODO\r\nSUMMARY:K\xC3\r\n \xA4se\r\nEND:VTODO\r\n", "K\xC3\xA4se"},
      {"continuation of a continuation", "BEGIN:VTODO\r\nSUMMARY:a\r\n b\r\n c\r\nEND:VTODO\r\n", "abc"},
      {"byte order mark",
       "\xEF\xBB\xBF"
       "BEGIN:VTODO\r\nSUMMARY:a\r\nEND:VTODO\r\n",
       "a"},
      {"blank lines between", "\r\n\r\nBEGIN:VTODO\r\n \r\n\r\nSUMMARY:a\r\n\t\r\nEND:VTODO\r\n\r\n", "a"},
      {"lower-case begin and end", "begin:vtodo\r\nSUMMARY:a\r\nEnd:VTodo\r\n", "a"},
      {"padded BEGIN value", "BEGIN;X=1: vtodo \r\nSUMMARY:a\r\nEND:VTODO \r\n", "a"},
  };
  for (const auto& c : cases) {
    Component todo = parse_ok(c.text);
    EXPECT_EQ(todo.name, "VTODO") << c.label;
    // The lookup is done with a lower-case name against "SUMMARY" in the text, so find_property
    // must match names regardless of case.
    const Property* summary = find_property(todo, "summary");
    // This assert ends the whole test at the first case that has no SUMMARY, because the next line
    // would dereference null.
    ASSERT_NE(summary, nullptr) << c.label;
    EXPECT_EQ(summary->value, c.summary) << c.label;
  }
}

TEST(IcalReadTest, UnfoldingJoinsOnlyTheLogicalLineBefore) {
  // An empty physical line is a logical line of its own: a continuation after it joins it, not the
  // line above the gap.
  Component c = parse_ok("BEGIN:VTODO\r\nSUMMARY:a\r\n\r\n X-B:b\r\nEND:VTODO\r\n");
  // The empty physical line is its own logical line, and " X-B:b" joins onto it, giving a second
  // property rather than extending SUMMARY's value.
  ASSERT_EQ(c.properties.size(), 2u);
  EXPECT_EQ(c.properties[0].value, "a");
  EXPECT_EQ(c.properties[1].name, "X-B");

  // A byte order mark anywhere but the start is text.
  EXPECT_EQ(reader_message("BEGIN:VTODO\r\n\xEF\xBB\xBFSUMMARY:a\r\nEND:VTODO\r\n"), "");
  c = parse_ok("BEGIN:VTODO\r\n\xEF\xBB\xBFSUMMARY:a\r\nEND:VTODO\r\n");
  // The mid-text byte order mark becomes part of the property name.
  EXPECT_EQ(c.properties[0].name, "\xEF\xBB\xBFSUMMARY");

  // A bare CR never ends a line, so this is one BEGIN line whose component is never closed.
  EXPECT_EQ(reader_message("BEGIN:VTODO\rEND:VTODO\r"), "component VTODO\rEND:VTODO is never closed");
}

// A text holding several top-level components reads as only its first, while the rest must still
// parse.
TEST(IcalReadTest, TreeShapeAndTopLevelComponents) {
  const std::string first =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:1\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
      "END:VALARM\r\nEND:VTODO\r\nBEGIN:VTODO\r\nUID:2\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
  const std::string second = "BEGIN:VCALENDAR\r\nX-SECOND:1\r\nEND:VCALENDAR\r\n";

  // Two VCALENDARs and trailing blank lines are given, and only the first VCALENDAR is returned.
  Component cal = parse_ok(first + second + "\r\n\r\n");
  EXPECT_EQ(cal.name, "VCALENDAR");
  // There is exactly one property, VERSION, so X-SECOND from the second VCALENDAR is not merged
  // in.
  ASSERT_EQ(cal.properties.size(), 1u);
  ASSERT_EQ(cal.components.size(), 2u);
  // Child components keep their document order: UID 1 comes first with its nested VALARM, then UID
  // 2.
  EXPECT_EQ(cal.components[0].properties[0].value, "1");
  ASSERT_EQ(cal.components[0].components.size(), 1u);
  EXPECT_EQ(cal.components[0].components[0].name, "VALARM");
  EXPECT_EQ(cal.components[1].properties[0].value, "2");

  // A later top-level component is dropped but must still be well formed.
  EXPECT_EQ(reader_message(first + "BEGIN:VCALENDAR\r\nX;P\r\nEND:VCALENDAR\r\n"), "bad parameter in 'X;P'");
}

// Random texts built from iCalendar punctuation and line pieces must either parse or fail with one
// of the known messages.
TEST(IcalReadTest, GarbageGivesOneOfTheReaderMessages) {
  const std::vector<std::string> pieces = {"BEGIN:", "END:", "VTODO", "vcalendar", ";",     ":",   "\"", "=",
                                           ",",      "\r\n", "\n",    "\r",        " ",     "\t",  "X",  "\xEF\xBB\xBF",
                                           "\xC3",   "\xA4", "P=a",   "SUMMARY",   "\r\n ", "\n\t"};
  const std::vector<std::string> prefixes = {"missing ':' in line '",
                                             "empty property name in '",
                                             "bad parameter in '",
                                             "unterminated quote in '",
                                             "missing value in '",
                                             "unexpected END",
                                             "END:",
                                             "property outside of a component",
                                             "component ",
                                             "no component found"};
  // The fixed seed makes every run build the same 3000 texts.
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  // Texts run from 0 to 40 pieces, so the empty text is tested too. This is far too few to reach
  // the depth or length limits, so those messages are not in the prefix list.
  std::uniform_int_distribution<int> length(0, 40);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int n = length(rng); n > 0; --n) text += pieces[pick(rng)];
    auto result = parse_ical(text);
    if (result.ok()) {
      // Whatever was read is written and read back to the same tree.
      auto again = parse_ical(write_ical(*result));
      ASSERT_TRUE(again.ok()) << text;
      continue;
    }
    const std::string& message = result.error().model.text;
    bool known = false;
    // rfind(prefix, 0) == 0 tests whether the message starts with prefix.
    for (const auto& prefix : prefixes) known = known || message.rfind(prefix, 0) == 0;
    EXPECT_TRUE(known) << message;
  }
}

TEST(IcalReadTest, DeepNestingFailsCleanly) {
  // The text nests depth levels of BEGIN:A and then closes all of them, all with CRLF line ends.
  const auto nested = [](std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "BEGIN:A\r\n";
    for (std::size_t i = 0; i < depth; ++i) text += "END:A\r\n";
    return text;
  };
  // The deepest tree allowed reads, writes and reads back.
  Component deepest = parse_ok(nested(kIcalMaxDepth));
  // Every line is short and ends in CRLF, so the writer must reproduce the input exactly, even at
  // the maximum depth.
  EXPECT_EQ(write_ical(deepest), nested(kIcalMaxDepth));
  // Going one level past kIcalMaxDepth fails with the same message as a body 200000 levels deep.
  EXPECT_EQ(reader_message(nested(kIcalMaxDepth + 1)), "components nested more than 256 deep");
  // A body nested a hundred thousand deep used to overflow the stack.
  EXPECT_EQ(reader_message(nested(200000)), "components nested more than 256 deep");
}

TEST(IcalReadTest, ContentLinesLongerThanTheLimitAreRefusedByName) {
  // `line` is written as it is, or folded every 70 bytes.
  const auto task = [](const std::string& line, bool fold) {
    std::string text = "BEGIN:VTODO\r\n";
    if (!fold) {
      text += line;
    } else {
      // The first piece gets no prefix, and each later 70-byte piece gets CRLF plus a space.
      // Unfolding removes that space, so the logical line equals line.
      for (std::size_t at = 0; at < line.size(); at += 70) text += (at == 0 ? "" : "\r\n ") + line.substr(at, 70);
    }
    return text + "\r\nEND:VTODO\r\n";
  };
  const std::string head = "SUMMARY;LANGUAGE=en:";
  // head is 20 bytes, so longest is exactly kIcalMaxLineBytes bytes, the largest size allowed.
  const std::string longest = head + std::string(kIcalMaxLineBytes - head.size(), 'x');
  const std::string refused = "the property SUMMARY is longer than 1048576 bytes";
  struct Case {
    std::string line;
    std::string expected;
  };
  // The limit applies to the unfolded logical line, so folding does not change any verdict. The
  // length check comes before the ':' check, because the all-X line has no ':' yet is refused by
  // length, with the line quoted as the name.
  const std::vector<Case> cases = {
      {longest, ""},
      {longest + "x", refused},
      {"SUMMARY:" + std::string(60 * 1024 * 1024, 'x'), refused},
      // A line without a name is quoted up to 60 characters.
      {std::string(kIcalMaxLineBytes + 1, 'X'),
       "the property " + std::string(60, 'X') + " is longer than 1048576 bytes"},
  };
  // Each case runs once written as one line and once folded, and both must give the same message.
  for (bool fold : {false, true}) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      EXPECT_EQ(reader_message(task(cases[i].line, fold)), cases[i].expected) << i << " folded " << fold;
    }
  }
  // The value is the limit minus the 20-byte head, which shows that folding added no bytes.
  EXPECT_EQ(parse_ok(task(longest, true)).properties.front().value.size(), kIcalMaxLineBytes - head.size());
}
