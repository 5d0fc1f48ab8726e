/*
 * Tests date reading and writing for DateValue in its three kinds (date, floating wall-clock time,
 * UTC): iCalendar-style properties with VALUE and TZID parameters, ISO and RFC 3339 text,
 * conversion to UTC through the local zone, day shifts, and the range limits of years and
 * instants. Most tests are parameterised to run under two local zones, each set through
 * ScopedLocalZone for the whole test, because midnight, wall-clock times and day shifts depend on
 * the zone. describe turns an optional result into a single string so that each case compares with
 * one expectation.
 */
#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <vector>

#include "base/clock.hpp"
#include "dates/dates.hpp"

using namespace tasks_core;
namespace chr = std::chrono;

namespace {

// "date 2024-03-15", "floating 2024-03-15T09:00:00", "utc 2024-03-15T08:00:00Z" or "nothing".
std::string describe(const std::optional<DateValue>& v) {
  if (!v) return "nothing";
  // Indexed by kind(), which relies on date, floating and UTC being 0, 1 and 2 in that order.
  static const char* kinds[] = {"date ", "floating ", "utc "};
  return kinds[v->kind()] + date_to_iso(*v);
}

DateValue iso(std::string_view text) {
  // An unparsable text records a test failure and yields a default DateValue, so the test goes on.
  auto v = parse_iso_date(text);
  EXPECT_TRUE(v) << text;
  return v.value_or(DateValue{});
}

Property prop(std::string name, std::vector<Param> params, std::string value) {
  return Property{std::move(name), std::move(params), std::move(value)};
}

// Every test runs under Europe/Berlin and under Australia/Sydney (far east of UTC, with its
// daylight-saving season in the other half of the year).
class DatesInZone : public ::testing::TestWithParam<const char*> {
 protected:
  // Built before each test body runs, and restored when the fixture is destroyed.
  ScopedLocalZone zone_{GetParam()};
  bool berlin() const { return std::string(GetParam()) == "Europe/Berlin"; }
};

INSTANTIATE_TEST_SUITE_P(Zones, DatesInZone, ::testing::Values("Europe/Berlin", "Australia/Sydney"));

TEST_P(DatesInZone, ReadsPropertiesOfEveryForm) {
  // Each case pairs a property with the describe text of what parse_date_property returns.
  struct Case {
    Property property;
    std::string expected;
  };
  // Without VALUE, the text's own shape decides the kind, and VALUE=DATE cuts off a time. A
  // trailing Z wins over TZID. A TZID is reduced to a known zone name after path prefixes, quotes
  // and spaces are stripped. Example: Berlin 09:00 in March is UTC+1, giving 08:00Z. Buenos Aires
  // at −3 gives 12:00Z. Of two TZID parameters the first, lower-case one wins (Tokyo +9 gives
  // 00:00Z). An unknown, wrongly cased, path-escaping or empty zone leaves the value floating.
  const std::vector<Case> cases = {
      {prop("DUE", {{"VALUE", {"DATE"}}}, "20240315"), "date 2024-03-15"},
      {prop("DUE", {}, "20240315"), "date 2024-03-15"},
      {prop("DUE", {{"VALUE", {"date"}}}, "20240315T120000"), "date 2024-03-15"},
      {prop("DUE", {{"VALUE", {"DATE-TIME"}}}, "20240315"), "date 2024-03-15"},
      {prop("DUE", {{"VALUE", {"DATE"}}}, " 20240315 "), "date 2024-03-15"},
      {prop("DUE", {{"VALUE", {"DATE"}}}, "2024031"), "nothing"},
      {prop("DUE", {{"VALUE", {"DATE"}}}, "20240230"), "nothing"},
      {prop("DUE", {{"VALUE", {}}, {"VALUE", {"DATE"}}}, "20240315T090000"), "floating 2024-03-15T09:00:00"},
      {prop("DUE", {}, "20240230"), "nothing"},
      {prop("DTSTART", {}, "20240315T090000Z"), "utc 2024-03-15T09:00:00Z"},
      {prop("DTSTART", {}, "20240315T090000z"), "utc 2024-03-15T09:00:00Z"},
      {prop("DTSTART", {{"TZID", {"Europe/Berlin"}}}, "20240315T090000Z"), "utc 2024-03-15T09:00:00Z"},
      {prop("DTSTART", {{"TZID", {"Europe/Berlin"}}}, "20240315T090000"), "utc 2024-03-15T08:00:00Z"},
      {prop("DTSTART", {{"TZID", {"/vendor/2005/Europe/Berlin"}}}, "20240315T090000"), "utc 2024-03-15T08:00:00Z"},
      {prop("DTSTART", {{"TZID", {" \"Europe/Berlin\"\" "}}}, "20240315T090000"), "utc 2024-03-15T08:00:00Z"},
      {prop("DTSTART", {{"TZID", {"/usr/share/zoneinfo/America/Argentina/Buenos_Aires"}}}, "20240315T090000"),
       "utc 2024-03-15T12:00:00Z"},
      {prop("DTSTART", {{"tzid", {"Asia/Tokyo"}}, {"TZID", {"Europe/Berlin"}}}, "20240315T090000"),
       "utc 2024-03-15T00:00:00Z"},
      {prop("DTSTART", {{"TZID", {"Mars/Olympus"}}}, "20240315T090000"), "floating 2024-03-15T09:00:00"},
      {prop("DTSTART", {{"TZID", {"W. Europe Standard Time"}}}, "20240315T090000"), "floating 2024-03-15T09:00:00"},
      {prop("DTSTART", {{"TZID", {"europe/berlin"}}}, "20240315T090000"), "floating 2024-03-15T09:00:00"},
      {prop("DTSTART", {{"TZID", {"../../../etc/localtime"}}}, "20240315T090000"), "floating 2024-03-15T09:00:00"},
      {prop("DTSTART", {{"TZID", {}}}, "20240315T090000"), "floating 2024-03-15T09:00:00"},
      {prop("DTSTART", {{"TZID", {"Europe/Berlin"}}}, "20240331T023000"), "floating 2024-03-31T02:30:00"},
      {prop("DTSTART", {{"TZID", {"Europe/Berlin"}}}, "20241027T023000"), "utc 2024-10-27T00:30:00Z"},
      {prop("DTSTART", {{"TZID", {"Australia/Sydney"}}}, "20240407T023000"), "utc 2024-04-06T15:30:00Z"},
      {prop("DUE", {}, "2024-03-15"), "nothing"},
      {prop("DUE", {}, "20240315T0900"), "nothing"},
      {prop("DUE", {}, "20240315T090000.5"), "nothing"},
      {prop("DUE", {}, "20240315T250000"), "nothing"},
      {prop("DUE", {}, "Z"), "nothing"},
      {prop("DUE", {}, ""), "nothing"},
      {prop("DUE", {}, "99991231T235959Z"), "utc 9999-12-31T23:59:59Z"},
      {prop("DUE", {}, "99991231"), "date 9999-12-31"},
  };
  // A skipped local time (Berlin 02:30 on the spring change) stays floating. A repeated one takes
  // the earlier instant: Berlin 02:30 at +2 gives 00:30Z, and Sydney 02:30 at +11 gives 15:30Z the
  // day before. Malformed texts give nothing, and year 9999 is accepted.
  for (const Case& c : cases) {
    EXPECT_EQ(describe(parse_date_property(c.property)), c.expected) << c.property.value;
  }
}

TEST_P(DatesInZone, WritesPropertiesWithoutFractionsOrZones) {
  // Only a date gets a VALUE=DATE parameter; floating and UTC values get none.
  const Property date = date_property("DUE", iso("2024-03-15"));
  EXPECT_EQ(date.name, "DUE");
  EXPECT_EQ(date.value, "20240315");
  ASSERT_EQ(date.params.size(), 1U);
  EXPECT_EQ(date.params[0].name, "VALUE");
  EXPECT_EQ(date.params[0].values, std::vector<std::string>{"DATE"});

  const Property floating = date_property("DUE", iso("2024-03-15T09:00"));
  EXPECT_EQ(floating.value, "20240315T090000");
  EXPECT_TRUE(floating.params.empty());

  // The property name keeps its case, and the .999 fraction is dropped, not rounded up.
  const Property utc = date_property("due", iso("2024-03-15T09:00:00.999Z"));
  EXPECT_EQ(utc.name, "due");
  EXPECT_EQ(utc.value, "20240315T090000Z");
  EXPECT_TRUE(utc.params.empty());

  // Every written form reads back as the same value.
  for (const char* text :
       {"2024-03-15", "2024-03-15T09:00:00", "2024-03-15T09:00:00Z", "0001-01-01", "9999-12-31T23:59:59Z"}) {
    // The years 1 and 9999 cover both ends of the four-digit range.
    EXPECT_EQ(parse_date_property(date_property("DUE", iso(text))), iso(text)) << text;
  }
}

TEST_P(DatesInZone, ReadsAndWritesIsoTexts) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Trimming covers Unicode spaces such as U+00A0 and U+3000. Offsets convert to UTC: 09:00+02:00
  // gives 07:00Z, and 09:00−05:30 gives 14:30Z. A space separator or a fraction is accepted only
  // with a zone designator. Hours need minutes, and months, days and offset hours need two digits.
  // Year 0000 at +01:00 falls back into year −0001.
  const std::vector<Case> cases = {
      {"2024-03-15", "date 2024-03-15"},
      {" 2024-03-15T09:00 ", "floating 2024-03-15T09:00:00"},
      {"\u00a02024-03-15T09:00:30\u3000", "floating 2024-03-15T09:00:30"},
      {"2024-03-15T09:00:00+02:00", "utc 2024-03-15T07:00:00Z"},
      {"2024-03-15t09:00:00-05:30", "utc 2024-03-15T14:30:00Z"},
      {"2024-03-15 09:00:00z", "utc 2024-03-15T09:00:00Z"},
      {"2024-03-15T09:00:00.250Z", "utc 2024-03-15T09:00:00Z"},
      {"2024-02-30", "nothing"},
      {"2024-03-15T09", "nothing"},
      {"2024-3-15", "nothing"},
      {"tomorrow", "nothing"},
      {"", "nothing"},
      {"2024-03-15 09:00:00", "nothing"},
      {"2024-03-15T09:00:00.Z", "nothing"},
      {"2024-03-15T09:00:00+2:00", "nothing"},
      {"2024-03-15T09:00:00.5", "nothing"},
      {"2024-03-15T24:00", "nothing"},
      {"2024-03-15T09:60", "nothing"},
      {"2024-03-15T09:00:60Z", "nothing"},
      {"2024-03-1\u00e9", "nothing"},
      {"0000-01-01T00:00:00+01:00", "utc -0001-12-31T23:00:00Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(parse_iso_date(c.text)), c.expected) << c.text;

  const DateValue fraction = iso("2024-03-15T09:00:00.250Z");
  // The fraction is kept as nanoseconds but date_to_iso does not write it.
  EXPECT_EQ(fraction.nanos(), 250'000'000U);
  EXPECT_EQ(date_to_iso(fraction), "2024-03-15T09:00:00Z");
}

TEST_P(DatesInZone, InstantsOfLocalTimes) {
  // Midnight and wall-clock times are read in the local zone; a UTC value is returned unchanged.
  const std::string midnight = berlin() ? "2024-03-14T23:00:00Z" : "2024-03-14T13:00:00Z";
  // Berlin is +1 in March, so midnight is 23:00Z the day before; Sydney is +11 then, giving
  // 13:00Z. In July the offsets are +2 and +10.
  EXPECT_EQ(format_rfc3339(date_to_utc(iso("2024-03-15"))), midnight);
  EXPECT_EQ(format_rfc3339(date_to_utc(iso("2024-07-01T12:00"))),
            berlin() ? "2024-07-01T10:00:00Z" : "2024-07-01T02:00:00Z");
  // format_rfc3339 keeps the half second as .500.
  EXPECT_EQ(format_rfc3339(date_to_utc(iso("2024-03-15T09:00:00.5Z"))), "2024-03-15T09:00:00.500Z");

  // A time in the hour the local clocks skip is read as if it were UTC.
  const DateValue skipped = iso(berlin() ? "2024-03-31T02:30" : "2024-10-06T02:30");
  // raw_instant is the wall-clock reading taken as if it were UTC.
  EXPECT_EQ(date_to_utc(skipped), skipped.raw_instant());
  // A time that occurs twice gives the earlier instant.
  const DateValue twice = iso(berlin() ? "2024-10-27T02:30" : "2024-04-07T02:30");
  // Berlin's first 02:30 is at +2, giving 00:30Z; Sydney's is at +11, giving 15:30Z the day
  // before.
  EXPECT_EQ(format_rfc3339(date_to_utc(twice)), berlin() ? "2024-10-27T00:30:00Z" : "2024-04-06T15:30:00Z");

  // The years other clients use for "never" are ordinary values.
  const DateValue never = iso("9999-12-31T23:59:59");
  // Converting the far value to UTC and back to local time gives the same wall-clock reading.
  EXPECT_EQ(local_time(date_to_utc(never)), never.wall_clock());
  EXPECT_LT(date_to_utc(iso("2024-01-01")), date_to_utc(iso("9999-12-31")));
}

TEST_P(DatesInZone, ShiftsByDays) {
  // A UTC value keeps its local wall-clock time across a change of the clocks.
  if (berlin()) {
    // 08:00Z is 09:00 local at +1. Local 09:00 the next day is at +2, so 07:00Z. The backward case
    // at 728 mirrors this over the autumn change.
    EXPECT_EQ(date_to_iso(shift_days(iso("2024-03-30T08:00:00Z"), 1)), "2024-03-31T07:00:00Z");
    EXPECT_EQ(date_to_iso(shift_days(iso("2024-10-27T08:00:00Z"), -1)), "2024-10-26T07:00:00Z");
  } else {
    EXPECT_EQ(date_to_iso(shift_days(iso("2024-04-05T22:00:00Z"), 1)), "2024-04-06T23:00:00Z");
    EXPECT_EQ(date_to_iso(shift_days(iso("2024-10-04T23:00:00Z"), 1)), "2024-10-05T22:00:00Z");
  }
  // A day shift keeps the nanoseconds.
  EXPECT_EQ(shift_days(iso("2024-03-30T08:00:00.75Z"), 2).nanos(), 750'000'000U);

  struct Case {
    std::string from;
    std::int64_t days;
    std::string expected;
  };
  // 2024 has 366 days, so 366 days after the last day of 2023 is the last day of 2024. Years above
  // 9999 are written with a "+". Huge shifts clamp to the years −32767 and +32767.
  const std::vector<Case> cases = {
      {"2024-02-28", 1, "2024-02-29"},
      {"2024-03-01", -1, "2024-02-29"},
      {"2023-12-31", 366, "2024-12-31"},
      {"2024-03-30T23:59:59", 1, "2024-03-31T23:59:59"},
      {"2024-03-15T09:00:00Z", 0, "2024-03-15T09:00:00Z"},
      {"9999-12-31", 1, "+10000-01-01"},
      {"2024-01-01", -1'000'000'000'000, "-32767-01-01"},
      {"2024-01-01", 1'000'000'000'000, "+32767-12-31"},
  };
  for (const Case& c : cases) EXPECT_EQ(date_to_iso(shift_days(iso(c.from), c.days)), c.expected) << c.from;
  // A shifted floating value stays floating.
  EXPECT_EQ(shift_days(iso("2024-03-15T09:00"), 3).kind(), DateValue::Floating);
}

TEST_P(DatesInZone, LocalDatesOfValues) {
  // A floating value's date is its own wall-clock date, with no zone conversion.
  EXPECT_EQ(local_date(iso("2024-03-15T23:30:00")), chr::year{2024} / 3 / 15);
  // 23:30 UTC is already the next day in both zones.
  EXPECT_EQ(local_date(iso("2024-03-15T23:30:00Z")), chr::year{2024} / 3 / 16);
  const auto local = local_time(date_to_utc(iso("2024-03-15T09:45:00")));
  EXPECT_EQ(local, chr::local_days{chr::year{2024} / 3 / 15} + chr::hours{9} + chr::minutes{45});
}

TEST(DatesTest, LocalDatesStayInRangeAtItsEnds) {
  // Found by fuzzing: the last UTC second seen from a zone east of UTC used to give the year -32768
  // (the year after 32767 wrapped around).
  const DateValue last = DateValue::utc(Instant{std::numeric_limits<std::int64_t>::max(), 0});
  const DateValue first = DateValue::utc(Instant{std::numeric_limits<std::int64_t>::min(), 0});
  {
    ScopedLocalZone zone("Pacific/Kiritimati");
    EXPECT_EQ(local_date(last), chr::year{32767} / 12 / 31);
  }
  {
    ScopedLocalZone zone("America/New_York");
    EXPECT_EQ(local_date(first), chr::year{-32767} / 1 / 1);
  }
}

TEST(DatesTest, StampsAndRfc3339) {
  const auto at = chr::sys_days{chr::year{2024} / 5 / 1} + chr::hours{7} + chr::microseconds{123400};
  // utc_stamp drops the fraction.
  EXPECT_EQ(utc_stamp(at), "20240501T070000Z");
  // Trailing groups of three zero digits are dropped: 123400000 ns is written as .123400,
  // 120000000 ns as .120, and 1 ns as .000000001.
  EXPECT_EQ(format_rfc3339(Instant::from_time_point(at)), "2024-05-01T07:00:00.123400Z");

  struct Case {
    Instant at;
    std::string text;
  };
  // 1714546800 is 07:00Z in the test's stamp example, −1 is the second before the epoch, and
  // 253402300799 is the last second of year 9999; each case must also parse back to the same
  // instant.
  const std::vector<Case> cases = {
      {{1714546800, 0}, "2024-05-01T07:00:00Z"},           {{1714546800, 120'000'000}, "2024-05-01T07:00:00.120Z"},
      {{1714546800, 1}, "2024-05-01T07:00:00.000000001Z"}, {{-1, 0}, "1969-12-31T23:59:59Z"},
      {{253402300799, 0}, "9999-12-31T23:59:59Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_rfc3339(c.at), c.text);
    EXPECT_EQ(parse_rfc3339(c.text), c.at) << c.text;
  }
  // The fraction is kept only to nanoseconds, and the +02:00 offset is taken off: 09:00 becomes
  // 07:00Z, which is 1714546800.
  EXPECT_EQ(parse_rfc3339("2024-05-01T09:00:00.1234567891+02:00"), (Instant{1714546800, 123'456'789}));
  // Refused: no offset, trailing space, date only, no seconds, an offset without a colon, and
  // offset hour 24.
  for (const char* bad : {"2024-05-01T07:00:00", "2024-05-01T07:00:00Z ", "2024-05-01", "2024-05-01T07:00Z",
                          "2024-05-01T07:00:00+0200", "2024-05-01T07:00:00+24:00"}) {
    EXPECT_FALSE(parse_rfc3339(bad)) << bad;
  }

  // Instants before 1970 keep a non-negative fraction.
  const auto before = chr::sys_days{chr::year{1969} / 12 / 31} + chr::hours{23} + chr::minutes{59} + chr::seconds{59} +
                      chr::milliseconds{250};
  // −0.75 s splits into seconds −1 and 250000000 ns.
  EXPECT_EQ(Instant::from_time_point(before), (Instant{-1, 250'000'000}));
  // 5 − 10 gives −5 seconds; the nanoseconds are unchanged.
  EXPECT_EQ(add_seconds(Instant{5, 7}, -10), (Instant{-5, 7}));
  // Adding past the largest second stops at INT64_MAX instead of overflowing.
  EXPECT_EQ(add_seconds(Instant{INT64_MAX - 1, 0}, 10).seconds, INT64_MAX);
}

}  // namespace
