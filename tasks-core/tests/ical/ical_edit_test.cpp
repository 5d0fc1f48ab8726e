/*
 * Tests the iCalendar editing helpers: text escaping and unescaping, clipping a line by
 * characters, picking the task component, setting and removing properties and parameters, reading
 * and writing categories, the repeat-from-completion flag and parsing durations to minutes. Each
 * test builds Component and Property values with the local helpers and checks results against
 * tables of cases, pinning edge behaviour such as names matched in any letter case, dropped
 * carriage returns, trailing backslashes and overflow.
 */
#include <gtest/gtest.h>

#include "ical/ical.hpp"
#include "ical_test_print.hpp"

using namespace tasks_core;

namespace {

// Params come before value to match the aggregate order of Property; no params by default.
Property prop(std::string name, std::string value, std::vector<Param> params = {}) {
  return Property{std::move(name), std::move(params), std::move(value)};
}

// Flattens properties to "name:value" in order, so one comparison checks order, letter case and
// values; params are not compared.
std::vector<std::string> names_of(const Component& c) {
  std::vector<std::string> names;
  for (const auto& p : c.properties) names.push_back(p.name + ":" + p.value);
  return names;
}

}  // namespace

TEST(IcalEditTest, EscapeAndUnescapeText) {
  struct Case {
    std::string plain, escaped;
  };
  // Comma, semicolon and backslash gain a backslash, newline becomes \n and a carriage return is
  // dropped, so "\r\n" yields just "\\n"; UTF-8 bytes pass through.
  const Case escapes[] = {
      {"a,b;c\\d\ne\rf", "a\\,b\\;c\\\\d\\nef"},
      {"colon: \"quotes\" stay", "colon: \"quotes\" stay"},
      {"", ""},
      {"K\xC3\xA4se, Brot", "K\xC3\xA4se\\, Brot"},
      {"\r\n", "\\n"},
  };
  for (const auto& c : escapes) EXPECT_EQ(escape_text(c.plain), c.escaped) << c.plain;

  // \N also reads as newline, a backslash before any other byte is dropped, and a lone trailing
  // backslash is kept as is.
  const Case unescapes[] = {
      {"a,b;c\\d\ne", "a\\,b\\;c\\\\d\\ne"}, {"\n", "\\N"},      {":", "\\:"}, {"end\\", "end\\"}, {"\\", "\\\\"},
      {"x\xC3\xA4", "x\\\xC3\xA4"},          {"plain", "plain"},
  };
  for (const auto& c : unescapes) EXPECT_EQ(unescape_text(c.escaped), c.plain) << c.escaped;

  // Escaping then unescaping gives the text back, less its carriage returns.
  EXPECT_EQ(unescape_text(escape_text("a\\n,\r\n;")), "a\\n,\n;");
}

TEST(IcalEditTest, ClipLineCountsCharacters) {
  // Clips to 60 characters: 100 'a' give 60.
  EXPECT_EQ(clip_line(std::string(100, 'a')), std::string(60, 'a'));
  EXPECT_EQ(clip_line("short"), "short");
  std::string umlauts;
  for (int i = 0; i < 70; ++i) umlauts += "\xC3\xA4";
  // Counts UTF-8 characters, not bytes: 70 two-byte characters clip to 60, which is 120 bytes.
  EXPECT_EQ(clip_line(umlauts), umlauts.substr(0, 120));
  EXPECT_EQ(clip_line(std::string(3, '\x80')), std::string(3, '\x80'));  // never runs past the end
}

TEST(IcalEditTest, FindVtodoPrefersTheMasterTask) {
  Component override_todo{"VTODO", {prop("RECURRENCE-ID", "20240101")}, {}};
  Component master{"VTODO", {prop("UID", "1")}, {}};
  Component zone{"VTIMEZONE", {}, {}};
  struct Case {
    std::vector<Component> children;
    std::optional<std::size_t> index;
  };
  // A VTODO without RECURRENCE-ID wins over an override; the name matches in any case; no VTODO
  // gives nullopt.
  const Case cases[] = {
      {{zone, override_todo, master}, 2},
      {{zone, override_todo}, 1},
      {{zone, Component{"vtodo", {}, {}}}, 1},
      {{zone, Component{"VEVENT", {}, {}}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(find_vtodo(Component{"VCALENDAR", {}, c.children}), c.index);
}

TEST(IcalEditTest, SetAndRemoveProperties) {
  // SUMMARY appears twice in different case; setting it replaces the first and removes the other.
  Component c{"VTODO", {prop("SUMMARY", "a"), prop("DUE", "1"), prop("summary", "b")}, {}};
  set_property(c, prop("SUMMARY", "new"));
  EXPECT_EQ(names_of(c), (std::vector<std::string>{"SUMMARY:new", "DUE:1"}));

  // With no match the property is appended at the end.
  set_property(c, prop("Status", "COMPLETED"));
  EXPECT_EQ(names_of(c), (std::vector<std::string>{"SUMMARY:new", "DUE:1", "Status:COMPLETED"}));

  // Replacement takes the given property's letter case and parameters.
  set_property(c, prop("due", "2", {{"VALUE", {"DATE"}}}));
  // Replaced in place at index 1, keeping position.
  EXPECT_EQ(names_of(c), (std::vector<std::string>{"SUMMARY:new", "due:2", "Status:COMPLETED"}));
  EXPECT_EQ(c.properties[1].params.size(), 1u);

  c.properties.push_back(prop("x-a", "1"));
  c.properties.push_back(prop("X-B", "2"));
  c.properties.push_back(prop("X-A", "3"));
  // Removal matches in any case and takes every match; an absent name changes nothing.
  remove_properties(c, "X-A");
  remove_properties(c, "NOT-THERE");
  EXPECT_EQ(names_of(c), (std::vector<std::string>{"SUMMARY:new", "due:2", "Status:COMPLETED", "X-B:2"}));
}

TEST(IcalEditTest, SetTextPropertyKeepsNameAndParametersButAltrep) {
  Component c{"VTODO",
              {prop("description", "old", {{"ALTREP", {"cid:x"}}, {"LANGUAGE", {"de"}}, {"altrep", {"y"}}}),
               prop("DUE", "1"), prop("DESCRIPTION", "dup")},
              {}};
  // The value is escaped; the first match keeps its name and params minus every ALTREP in any
  // case, and the later DESCRIPTION is dropped, leaving two properties.
  set_text_property(c, "DESCRIPTION", "Milch, Brot;\nK\xC3\xA4se");
  ASSERT_EQ(c.properties.size(), 2u);
  EXPECT_EQ(c.properties[0], prop("description", "Milch\\, Brot\\;\\nK\xC3\xA4se", {{"LANGUAGE", {"de"}}}));

  set_text_property(c, "Summary", "Neu");
  EXPECT_EQ(c.properties.back(), prop("Summary", "Neu"));
}

TEST(IcalEditTest, ParametersSetAndRelated) {
  Property p = prop("TRIGGER", "-PT15M", {{"VALUE", {"DURATION"}}, {"related", {"END", "X"}}, {"RELATED", {"START"}}});
  // Reads the first value of the first RELATED param in any case, here "END".
  EXPECT_EQ(related_param(p), "END");
  set_param(p, "RELATED", "START");
  // Only the first matching param is replaced; the later duplicate is left alone.
  EXPECT_EQ(p.params[1], (Param{"related", {"START"}}));
  EXPECT_EQ(p.params[2], (Param{"RELATED", {"START"}}));
  // The value is stored as one string, not split on the comma.
  set_param(p, "X-NEW", "a,b");
  EXPECT_EQ(p.params.back(), (Param{"X-NEW", {"a,b"}}));

  EXPECT_EQ(related_param(prop("TRIGGER", "x")), std::nullopt);
  // A first RELATED with no values gives nullopt rather than falling through to the next one.
  EXPECT_EQ(related_param(prop("TRIGGER", "x", {{"RELATED", {}}, {"RELATED", {"END"}}})), std::nullopt);
}

TEST(IcalEditTest, Categories) {
  Component c{"VTODO",
              {prop("CATEGORIES", "Home\\,Garden, Work ,,Errands"), prop("SUMMARY", "x"), prop("categories", "Work")},
              {}};
  // Gathers all CATEGORIES properties, splits on unescaped commas, trims, drops empty entries and
  // keeps duplicates.
  EXPECT_EQ(categories_of(c), (std::vector<std::string>{"Home,Garden", "Work", "Errands", "Work"}));

  struct Case {
    std::string value;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"", {}},
      {",, ,", {}},
      {"a\\\\,b", {"a\\", "b"}},
      {"trailing\\", {"trailing\\"}},
      {"a\\nb", {"a\nb"}},
      {"\xC2\xA0"
       "Umlaut \xC3\xA4\xE2\x80\x83",
       {"Umlaut \xC3\xA4"}},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(categories_of(Component{"VTODO", {prop("CATEGORIES", k.value)}, {}}), k.parts) << k.value;
  }

  EXPECT_EQ(join_categories({}), "");
  // Each entry is trimmed and escaped; empty entries stay as empty fields.
  EXPECT_EQ(join_categories({" Home,Garden ", "", "a;b\\c"}), "Home\\,Garden,,a\\;b\\\\c");
  // What join writes, categories_of reads back (empty entries aside).
  const std::vector<std::string> tags = {"Home,Garden", "Work; late", "back\\slash"};
  EXPECT_EQ(categories_of(Component{"VTODO", {prop("CATEGORIES", join_categories(tags))}, {}}), tags);
}

TEST(IcalEditTest, RepeatsFromCompletion) {
  struct Case {
    std::vector<Property> props;
    bool expected;
  };
  const Case cases[] = {
      {{prop("X-QUORVEL-REPEAT-FROM", "COMPLETION")}, true},
      {{prop("x-quorvel-repeat-from", " completion\t")}, true},
      {{prop("X-QUORVEL-REPEAT-FROM", "DUE"), prop("X-QUORVEL-REPEAT-FROM", "COMPLETION")}, false},
      {{prop("X-QUORVEL-REPEAT-FROM", "COMPLETIONS")}, false},
      {{}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(repeats_from_completion(Component{"VTODO", c.props, {}}), c.expected);
}

TEST(IcalEditTest, DurationMinutes) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> minutes;
  };
  // Weeks, days, hours, minutes and seconds are summed: P2W3DT4H5M120S is 20160 + 4320 + 240 + 5 +
  // 2 = 24727. Seconds round down, a leading + and spaces are allowed, and a negative sign, lower
  // case, months, years, a zero total or more than 4294967295 give nullopt.
  const Case cases[] = {
      {"PT1H30M", 90},
      {"+P1W", 10080},
      {"P1DT2H", 1560},
      {"PT90S", 1},
      {" ++PT5M ", 5},
      {"P2W3DT4H5M120S", 2 * 10080 + 3 * 1440 + 4 * 60 + 5 + 2},
      {"PT30S30S", std::nullopt},  // each seconds run rounds down on its own: 0 + 0
      {"PT59S", std::nullopt},
      {"PT0M", std::nullopt},
      {"-PT5M", std::nullopt},
      {"pt5m", std::nullopt},
      {"PT5", std::nullopt},
      {"P1M", std::nullopt},
      {"P1Y", std::nullopt},
      {"P", std::nullopt},
      {"", std::nullopt},
      {"PTM", std::nullopt},
      {"P1H", std::nullopt},
      {"PT1D", std::nullopt},
      {"P1T", std::nullopt},
      {"PT1H 5M", std::nullopt},
      {"PT4294967295M", 4294967295u},
      {"PT4294967296M", std::nullopt},
      {"PT18446744073709551615M", std::nullopt},
      {"PT18446744073709551616M", std::nullopt},
      {"P9999999999999999W", std::nullopt},  // overflows when multiplied
      {"P1WT", 10080},
      {"PT1HT1M", 61},
  };
  for (const auto& c : cases) EXPECT_EQ(duration_minutes(c.text), c.minutes) << c.text;
}
