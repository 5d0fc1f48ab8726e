/*
 * Tests the mapping between VALARM components and Reminder values. The cases cover reading alarms
 * into relative or absolute reminders, parsing and writing trigger durations in seconds, and
 * building new alarms. They also cover matching existing alarms against wanted reminders, shifting
 * fixed alarm times by whole days, and creating UIDs. Alarms are built from line lists with
 * alarm_lines and component_of, and the local zone is set to Berlin where floating times matter.
 * ScopedRandom and ScopedClock replace the random source and the clock for the span of a test.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "base/clock.hpp"
#include "model/reminders.hpp"
#include "model_test_support.hpp"
#include "result_checks.hpp"

using namespace tasks_core;
using namespace tasks_core::testing;

namespace {

// body is taken by value so it can be extended in place and returned with BEGIN/END:VALARM around
// it.
std::vector<std::string> alarm_lines(std::vector<std::string> body) {
  body.insert(body.begin(), "BEGIN:VALARM");
  body.push_back("END:VALARM");
  return body;
}

// Renders "none", "relative <seconds> <anchor>" or "at <UTC text>"; a reminder that is not
// relative is read as absolute.
std::string describe(const std::optional<Reminder>& r) {
  if (!r) return "none";
  if (const auto* rel = r->as_relative()) {
    return "relative " + std::to_string(rel->offset) + " " + std::string(enum_text(rel->related));
  }
  return "at " + r->as_absolute()->at;
}

}  // namespace

// RELATED=END anchors a reminder to due, and anything else (absent, START, OTHER) anchors it to
// start. Names and values match in any case, and the ACTION value is trimmed. Only DISPLAY and
// AUDIO alarms become reminders, and one related as SNOOZE is passed over. A date-time TRIGGER
// becomes a UTC instant, reading floating times in the local zone and honouring TZID (09:00 EDT is
// 13:00Z). Any unreadable trigger gives none.
TEST(ReminderFromAlarmTest, ReadsRemindersAndPassesOverForeignAlarms) {
  ScopedLocalZone zone("Europe/Berlin");
  struct Case {
    std::vector<std::string> body;
    std::string expected;
  };
  const Case cases[] = {
      {{"ACTION:DISPLAY", "TRIGGER;RELATED=END:-PT15M"}, "relative -900 due"},
      {{"ACTION:DISPLAY", "TRIGGER:-PT15M"}, "relative -900 start"},
      {{"ACTION:DISPLAY", "TRIGGER;RELATED=START:-PT15M"}, "relative -900 start"},
      {{"ACTION:DISPLAY", "TRIGGER;RELATED=OTHER:PT1H"}, "relative 3600 start"},
      {{"action:display", "trigger;related=end:pt5m"}, "relative 300 due"},
      {{"ACTION: audio ", "TRIGGER:PT0S"}, "relative 0 start"},
      {{"ACTION:EMAIL", "TRIGGER:-PT15M"}, "none"},
      {{"TRIGGER:-PT15M"}, "none"},
      {{"ACTION:DISPLAY"}, "none"},
      {{"ACTION:DISPLAY", "RELATED-TO;RELTYPE=SNOOZE:ABC", "TRIGGER:-PT15M"}, "none"},
      {{"ACTION:DISPLAY", "RELATED-TO;RELTYPE=PARENT:ABC", "TRIGGER:-PT15M"}, "relative -900 start"},
      {{"ACTION:DISPLAY", "TRIGGER;VALUE=DATE-TIME:20240501T070000Z"}, "at 2024-05-01T07:00:00Z"},
      // Floating: 09:00 local (CEST) is 07:00 UTC.
      {{"ACTION:DISPLAY", "TRIGGER:20240501T090000"}, "at 2024-05-01T07:00:00Z"},
      {{"ACTION:DISPLAY", "TRIGGER;TZID=America/New_York:20240501T090000"}, "at 2024-05-01T13:00:00Z"},
      {{"ACTION:DISPLAY", "TRIGGER;VALUE=DATE-TIME:-PT15M"}, "none"},
      {{"ACTION:DISPLAY", "TRIGGER:-P1.5D"}, "none"},
      {{"ACTION:DISPLAY", "TRIGGER:+-"}, "none"},
      {{"ACTION:DISPLAY", "TRIGGER:soon"}, "none"},
  };
  for (const Case& c : cases) {
    const Component alarm = component_of(alarm_lines(c.body));
    // The last body line, usually the TRIGGER, labels a failing row.
    EXPECT_EQ(describe(reminder_from_alarm(alarm)), c.expected) << c.body.back();
  }
}

// A duration is read as signed seconds: weeks and days, then hours, minutes and seconds after T.
// Repeated units add up (PT1M1M is 120), a trailing T is allowed, and the text is trimmed and read
// in any case. Fractions, units on the wrong side of T, a P or T with nothing after it, and
// doubled signs give nullopt. So does any total past the int64 range: 15250284452472 weeks already
// exceeds it, and 15250284452471 weeks fits only until the extra 1000000 seconds are added.
TEST(TriggerDurationTest, ReadsDurationTexts) {
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"P1W", 604800},
      {"-P1DT2H", -93600},
      {"PT1H30M", 5400},
      {"+PT5S", 5},
      {"P1DT", 86400},
      {" pt15m ", 900},
      {"PT1M1M", 120},
      {"PT9223372036854775807S", std::numeric_limits<std::int64_t>::max()},
      {"-PT9223372036854775807S", -std::numeric_limits<std::int64_t>::max()},
      {"P1H", std::nullopt},
      {"PT1D", std::nullopt},
      {"P", std::nullopt},
      {"-P", std::nullopt},
      {"PT", std::nullopt},
      {"P5", std::nullopt},
      {"-PTM", std::nullopt},
      {"P1.5D", std::nullopt},
      {"P1T1H", std::nullopt},
      {"PT1HT1M", std::nullopt},
      {"+-P1D", std::nullopt},
      {"15M", std::nullopt},
      {"", std::nullopt},
      {"PT9223372036854775808S", std::nullopt},
      {"P15250284452472W", std::nullopt},
      {"P15250284452471WT1000000S", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_trigger(text), expected) << text;
}

// trigger_text writes P1W-style weeks only for a whole number of weeks, otherwise days and then
// the time units, omitting zero parts (90061 is P1DT1H1M1S). Zero is written as PT0S, and a sign
// appears only for negatives. Every text must parse back to the same number of seconds.
TEST(TriggerDurationTest, WritesDurationTextsThatReadBack) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "PT0S"},    {-900, "-PT15M"}, {604800, "P1W"}, {-1209600, "-P2W"},   {93600, "P1DT2H"}, {90061, "P1DT1H1M1S"},
      {3600, "PT1H"}, {59, "PT59S"},    {86400, "P1D"},  {-3661, "-PT1H1M1S"}, {3601, "PT1H1S"},
  };
  for (const auto& [seconds, text] : cases) {
    EXPECT_EQ(trigger_text(seconds), text) << seconds;
    EXPECT_EQ(parse_trigger(trigger_text(seconds)), seconds) << seconds;
  }
  // The most negative value has no positive counterpart; it must still be written sensibly.
  EXPECT_EQ(trigger_text(std::numeric_limits<std::int64_t>::min()).substr(0, 2), "-P");
}

// A relative due reminder yields exactly four lines in this order: a 36-character UID,
// ACTION:DISPLAY, the escaped description, and a trigger with RELATED=END. Reading the alarm back
// gives the same reminder, and the alarm has no sub-components.
TEST(BuildAlarmTest, RelativeAndAbsoluteAlarms) {
  ScopedLocalZone zone("Europe/Berlin");
  Result<Component> due = build_alarm(Reminder::relative(-900, Related::Due), "Pay rent, now");
  ASSERT_TRUE(due.ok());
  const std::vector<std::string> lines = property_lines(*due);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 4), "UID:");
  EXPECT_EQ(lines[0].size(), 4u + 36u);
  EXPECT_EQ(lines[1], "ACTION:DISPLAY");
  EXPECT_EQ(lines[2], "DESCRIPTION:Pay rent\\, now");
  EXPECT_EQ(lines[3], "TRIGGER;RELATED=END:-PT15M");
  EXPECT_EQ(due->name, "VALARM");
  EXPECT_TRUE(due->components.empty());
  EXPECT_EQ(reminder_from_alarm(*due), Reminder::relative(-900, Related::Due));

  // A blank description is replaced by "Reminder", and a start-anchored trigger carries no RELATED
  // parameter.
  Result<Component> start = build_alarm(Reminder::relative(0, Related::Start), " \t ");
  ASSERT_TRUE(start.ok());
  EXPECT_EQ(line_of(*start, "DESCRIPTION"), "DESCRIPTION:Reminder");
  EXPECT_EQ(line_of(*start, "TRIGGER"), "TRIGGER:PT0S");

  // The description is trimmed and its newline escaped. 09:00+02:00 is written as 07:00 UTC, so
  // the reminder read back carries the UTC text, not the original offset.
  Result<Component> fixed = build_alarm(Reminder::absolute("2024-05-01T09:00:00+02:00"), "  Call\nBob ");
  ASSERT_TRUE(fixed.ok());
  EXPECT_EQ(line_of(*fixed, "DESCRIPTION"), "DESCRIPTION:Call\\nBob");
  EXPECT_EQ(line_of(*fixed, "TRIGGER"), "TRIGGER;VALUE=DATE-TIME:20240501T070000Z");
  EXPECT_EQ(reminder_from_alarm(*fixed), Reminder::absolute("2024-05-01T07:00:00Z"));

  // An unreadable fixed time falls back to the current time.
  ScopedClock clock(std::chrono::sys_days{std::chrono::year{2024} / 6 / 1} + std::chrono::hours{12});
  // The clock is fixed at 12:00 UTC on 1 June 2024, so that is the trigger written.
  Result<Component> fallback = build_alarm(Reminder::absolute("whenever"), "x");
  ASSERT_TRUE(fallback.ok());
  EXPECT_EQ(line_of(*fallback, "TRIGGER"), "TRIGGER;VALUE=DATE-TIME:20240601T120000Z");
}

// A random source that reports failure makes both UID creation and alarm building return an
// Internal error instead of a value.
TEST(BuildAlarmTest, FailsWithoutRandomSource) {
  ScopedRandom broken([](std::uint8_t*, std::size_t) { return false; });
  EXPECT_EQ(failure_of(build_alarm(Reminder::relative(-900, Related::Due), "x")).kind, CoreError::Kind::Internal);
  EXPECT_EQ(failure_of(new_uid()).kind, CoreError::Kind::Internal);
}

// keep_alarm returns true for an alarm that matches an unused wanted reminder, marking that entry
// used_up, and for alarms that are not reminders at all (EMAIL, other components). A reminder
// alarm that matches no unused entry returns false. Absolute reminders match by instant, not by
// text.
TEST(KeepAlarmTest, MatchesEachWantedReminderOnce) {
  ScopedLocalZone zone("Europe/Berlin");
  std::vector<WantedReminder> wanted = {
      {Reminder::relative(-900, Related::Due), false},
      {Reminder::absolute("2024-05-01T09:00:00+02:00"), false},
  };
  const Component due = component_of(alarm_lines({"ACTION:DISPLAY", "TRIGGER;RELATED=END:-PT15M"}));
  const Component start = component_of(alarm_lines({"ACTION:DISPLAY", "TRIGGER:-PT15M"}));
  const Component email = component_of(alarm_lines({"ACTION:EMAIL", "TRIGGER;RELATED=END:-PT15M"}));
  const Component fixed = component_of(alarm_lines({"ACTION:AUDIO", "TRIGGER;VALUE=DATE-TIME:20240501T070000Z"}));
  // A component that is not a VALARM, with no properties or children.
  const Component other{"X-OTHER", {}, {}};

  EXPECT_FALSE(keep_alarm(wanted, start));  // same offset, other anchor
  EXPECT_TRUE(keep_alarm(wanted, due));
  EXPECT_TRUE(wanted[0].used_up);
  EXPECT_FALSE(keep_alarm(wanted, due));  // its wanted entry is used up
  EXPECT_TRUE(keep_alarm(wanted, email));
  EXPECT_TRUE(keep_alarm(wanted, other));
  EXPECT_TRUE(keep_alarm(wanted, fixed));  // same instant written another way
  EXPECT_TRUE(wanted[1].used_up);

  // A wanted fixed time that cannot be read matches no alarm, even one with a valid trigger.
  std::vector<WantedReminder> unreadable = {{Reminder::absolute("never"), false}};
  const Component unreadable_alarm = component_of(alarm_lines({"ACTION:DISPLAY", "TRIGGER:20240501T070000Z"}));
  EXPECT_FALSE(keep_alarm(unreadable, unreadable_alarm));
}

// Only date-time triggers of reminder alarms move; relative triggers and EMAIL alarms are left
// equal. The shift keeps the local wall time across a DST change, rewrites a TZID time in UTC, and
// puts VALUE first while keeping other parameters.
TEST(ShiftAbsoluteAlarmsTest, MovesFixedTimesKeepingLocalTime) {
  ScopedLocalZone zone("Europe/Berlin");
  std::vector<Component> components = {
      component_of(alarm_lines({"ACTION:DISPLAY", "TRIGGER;X-P=1;VALUE=DATE-TIME:20240501T070000Z"})),
      component_of(alarm_lines({"ACTION:DISPLAY", "TRIGGER;RELATED=END:-PT15M"})),
      component_of(alarm_lines({"ACTION:DISPLAY", "TRIGGER;TZID=Europe/Berlin;VALUE=DATE-TIME:20240330T090000"})),
      component_of(alarm_lines({"ACTION:EMAIL", "TRIGGER;VALUE=DATE-TIME:20240501T070000Z"})),
  };
  const std::vector<Component> before = components;
  // A shift of zero days leaves every component equal, parameter order included.
  shift_absolute_alarms(components, 0);
  EXPECT_EQ(components, before);

  shift_absolute_alarms(components, 7);
  EXPECT_EQ(line_of(components[0], "TRIGGER"), "TRIGGER;VALUE=DATE-TIME;X-P=1:20240508T070000Z");
  EXPECT_EQ(components[1], before[1]);
  // 09:00 CET on 30 March is 09:00 CEST a week later: 08:00 UTC, then 07:00 UTC.
  EXPECT_EQ(line_of(components[2], "TRIGGER"), "TRIGGER;VALUE=DATE-TIME:20240406T070000Z");
  EXPECT_EQ(components[3], before[3]);

  // Shifting back restores the time, but the parameter order stays as rewritten.
  shift_absolute_alarms(components, -7);
  EXPECT_EQ(line_of(components[0], "TRIGGER"), "TRIGGER;VALUE=DATE-TIME;X-P=1:20240501T070000Z");
}

// Each UID has 36 characters, dashes at 8, 13, 18 and 23, version digit 4 at index 14, and only
// upper-case hex digits. 1000 calls must give 1000 distinct texts.
TEST(NewUidTest, UpperCaseVersionFourUuids) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    Result<std::string> uid = new_uid();
    ASSERT_TRUE(uid.ok());
    const std::string& text = *uid;
    ASSERT_EQ(text.size(), 36u);
    for (std::size_t pos : {8u, 13u, 18u, 23u}) EXPECT_EQ(text[pos], '-');
    EXPECT_EQ(text[14], '4');
    for (char c : text) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '-') << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 1000u);
}
