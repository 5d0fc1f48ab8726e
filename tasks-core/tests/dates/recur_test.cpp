/*
 * Tests the recurrence engine: which rule texts parse_rrule accepts and how it fills the rule
 * record, how rewrite_count and split_from_completion rewrite rule text, and what next_occurrence
 * finds. The search tests are tables of NextCase rows that check() runs through next(), which
 * folds every outcome (error, unreadable rule, no occurrence, or a date with a rewritten rule)
 * into one string so each row needs a single EXPECT_EQ. The parameterized fixture builds a
 * ScopedLocalZone from its parameter before each test body, so those tables run once per zone and
 * local-date arithmetic is checked on both sides of the equator.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "dates/recur.hpp"

using namespace tasks_core;
namespace chr = std::chrono;

namespace {

// Parses any ISO date or date-time. A parse failure is recorded as a test failure but still
// returns a default DateValue, so the row goes on and fails on its comparison.
DateValue iso(std::string_view text) {
  auto v = parse_iso_date(text);
  EXPECT_TRUE(v) << text;
  return v.value_or(DateValue{});
}

// Unlike iso(), requires a whole-day value and returns its calendar fields, because
// next_occurrence takes its lower bound as a year_month_day.
chr::year_month_day day(std::string_view text) {
  auto v = parse_iso_date(text);
  EXPECT_TRUE(v && v->kind() == DateValue::Date) << text;
  return v ? v->ymd() : chr::year_month_day{};
}

// Builds the very long lists used by the cost tests; a count of zero or less gives an empty
// string.
std::string repeat(std::string_view item, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out.append(item);
  return out;
}

// A rule's next occurrence: "nothing", "unreadable", "gave up" (the search spent its allowance),
// or its ISO text followed by " | " and the rule text to keep when that differs from the rule given.
std::string next(const std::string& rule, const std::string& anchor, const std::string& not_before) {
  const auto searched = next_occurrence(rule, iso(anchor), day(not_before));
  if (!searched.ok()) {
    // Only the error carrying kNoNextDateMessage counts as the search spending its allowance; any
    // other error becomes a string no row expects, so it shows up as a mismatch.
    return searched.error() == CoreError::invalid(std::string(kNoNextDateMessage)) ? "gave up" : "failed otherwise";
  }
  // Readability is checked after the search, so rows expecting "unreadable" also require the
  // search to return success with no occurrence rather than an error.
  if (!parse_rrule(rule)) return *searched ? "unreadable, yet found" : "unreadable";
  const std::optional<Occurrence>& found = *searched;
  if (!found) return "nothing";
  std::string out = date_to_iso(found->value);
  // The rule text changes when COUNT is lowered, and the rest of the text is kept as given: "
  // FREQ=DAILY;count=3 " from 2024-05-01 gives 2024-05-02 with " FREQ=DAILY;count=2 ".
  if (found->rule_text != rule) out += " | " + found->rule_text;
  return out;
}

// One table row: rule text, anchor as ISO date or date-time, the earliest local day allowed, and
// the expected string in next()'s format.
struct NextCase {
  std::string rule;
  std::string anchor;
  std::string not_before;
  std::string expected;
};

void check(const std::vector<NextCase>& cases) {
  for (const NextCase& c : cases) {
    // The rule is cut to 80 characters in the failure message because some rows carry lists of
    // tens of kilobytes.
    EXPECT_EQ(next(c.rule, c.anchor, c.not_before), c.expected)
        << c.rule.substr(0, 80) << " from " << c.anchor << " not before " << c.not_before;
  }
}

// The accepted texts show the parser tolerating letter case in names and values, spaces around
// parts and '=', a leading '+', empty parts, repeated FREQ, a part without '=', and up to two
// upper-case "RRULE:" prefixes.
TEST(RecurrenceRuleTest, ReadsTheSupportedSubset) {
  const std::vector<std::string> readable = {
      "FREQ=DAILY;INTERVAL=2",
      "freq=daily",
      "RRULE:FREQ=DAILY",
      "RRULE:RRULE:FREQ=DAILY",
      " FREQ = daily ; interval = +3 ; ",
      "FREQ=DAILY;;WKST=SU",
      "FREQ=MONTHLY;BYDAY=-1FR",
      "FREQ=YEARLY;BYMONTH=11;BYDAY=4TH",
      "FREQ=MONTHLY;BYMONTHDAY=-31",
      "FREQ=MONTHLY;BYMONTHDAY=++5",
      "FREQ=WEEKLY;BYDAY=+MO,++SU",
      "FREQ=DAILY;FROM=completion",
      "FREQ=DAILY;UNTIL=20240510",
      "FREQ=DAILY;until=20240510t090000z",
      "FREQ=DAILY;COUNT=4294967295;INTERVAL=4294967295",
      "FREQ=MONTHLY;BYSETPOS=-366,366;BYDAY=MO",
      "FREQ=DAILY;FREQ=WEEKLY",
      "FREQ=DAILY;NOEQUALS",
  };
  for (const std::string& text : readable) EXPECT_TRUE(parse_rrule(text)) << text;

  // Rejected: no FREQ, zero INTERVAL or COUNT, values outside their ranges or past 4294967295, a
  // BYSETPOS with no other BY part, BY parts that do not fit the frequency, a lower-case prefix, a
  // dashed UNTIL and unsupported names.
  const std::vector<std::string> unreadable = {
      "",
      "rrule:FREQ=DAILY",
      "FREQ=HOURLY",
      "FREQ=DAILY;INTERVAL=0",
      "FREQ=DAILY;COUNT=0",
      "INTERVAL=2",
      "FREQ=DAILY;X-NAME=1",
      "FREQ=DAILY;FROM=DUE",
      "FREQ=WEEKLY;BYDAY=1MO",
      "FREQ=DAILY;BYSETPOS=1",
      "FREQ=WEEKLY;BYMONTHDAY=1",
      "FREQ=YEARLY;BYDAY=MO",
      "FREQ=MONTHLY;BYDAY=54MO",
      "FREQ=MONTHLY;BYDAY=0MO",
      "FREQ=MONTHLY;BYDAY=MO,,TU",
      "FREQ=MONTHLY;BYDAY=1 MO",
      "FREQ=MONTHLY;BYDAY=-MO",
      "FREQ=MONTHLY;BYDAY=M",
      "FREQ=MONTHLY;BYDAY=XX",
      "FREQ=MONTHLY;BYMONTHDAY=32",
      "FREQ=MONTHLY;BYMONTHDAY=0",
      "FREQ=MONTHLY;BYMONTHDAY=1,",
      "FREQ=MONTHLY;BYMONTH=13",
      "FREQ=MONTHLY;BYMONTH=-1",
      "FREQ=MONTHLY;BYSETPOS=367",
      "FREQ=MONTHLY;BYSETPOS=",
      "FREQ=DAILY;INTERVAL=++2",
      "FREQ=DAILY;INTERVAL=-1",
      "FREQ=DAILY;INTERVAL=4294967296",
      "FREQ=DAILY;INTERVAL=1e3",
      "FREQ=DAILY;UNTIL=2024-05-10",
      "=DAILY",
      "FREQ=DAILY;BYDAY=MO;BYWEEKNO=2",
      "FREQ=DAILY;BYHOUR=9",
      "FREQ=SECONDLY",
  };
  for (const std::string& text : unreadable) EXPECT_FALSE(parse_rrule(text)) << text;
}

TEST(RecurrenceRuleTest, FillsTheRuleRecord) {
  // Repeated BYDAY parts add to the list, while a later BYMONTHDAY replaces the earlier one, as
  // the expected {-1, 15} shows. Lists keep the order given (BYMONTH 3 then 1).
  const auto rule = parse_rrule(
      "FREQ=monthly;INTERVAL=+2;COUNT=7;UNTIL=20240510T090000Z;BYDAY=+2MO,-1FR;BYDAY=TU;"
      "BYMONTHDAY=1;BYMONTHDAY=-1,15;BYMONTH=3,1;BYSETPOS=1,-2;FROM=COMPLETION");
  ASSERT_TRUE(rule);
  EXPECT_EQ(rule->freq, Frequency::Monthly);
  EXPECT_EQ(rule->interval, 2U);
  EXPECT_EQ(rule->count, 7U);
  ASSERT_TRUE(rule->until);
  EXPECT_EQ(date_to_iso(*rule->until), "2024-05-10T09:00:00Z");
  // Each ByDay is {ordinal, weekday}: 0 means every such weekday, and weekdays count from Monday
  // as 0, so -1FR is {-1, 4}.
  EXPECT_EQ(rule->by_day, (std::vector<ByDay>{{2, 0}, {-1, 4}, {0, 1}}));
  EXPECT_EQ(rule->by_month_day, (std::vector<std::int32_t>{-1, 15}));
  EXPECT_EQ(rule->by_month, (std::vector<std::int32_t>{3, 1}));
  EXPECT_EQ(rule->by_set_pos, (std::vector<std::int32_t>{1, -2}));
  EXPECT_TRUE(rule->from_completion);

  // Defaults: INTERVAL 1, no COUNT, not from completion. A date-only UNTIL stays a whole day, and
  // a date-time without Z is floating.
  const auto plain = parse_rrule("FREQ=YEARLY;UNTIL=20240510");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->interval, 1U);
  EXPECT_FALSE(plain->count);
  EXPECT_EQ(plain->until->kind(), DateValue::Date);
  EXPECT_FALSE(plain->from_completion);
  EXPECT_EQ(parse_rrule("FREQ=DAILY;UNTIL=20240510T090000")->until->kind(), DateValue::Floating);
}

TEST(RecurrenceRuleTest, RewritesCountAndSplitsFromCompletion) {
  // Every COUNT part with a value is rewritten and keeps its spelling of the name; spaces around
  // the part go, a bare "COUNT" stays, and a rule without COUNT comes back unchanged.
  EXPECT_EQ(rewrite_count("FREQ=DAILY;count=5;BYDAY=MO", 4), "FREQ=DAILY;count=4;BYDAY=MO");
  EXPECT_EQ(rewrite_count(" FREQ=DAILY; Count = 5 ;;COUNT=9;COUNT", 12), " FREQ=DAILY;Count=12;;COUNT=12;COUNT");
  EXPECT_EQ(rewrite_count("FREQ=DAILY", 3), "FREQ=DAILY");

  struct Case {
    std::string text;
    std::string rule;
    bool from_completion;
  };
  // FROM=COMPLETION is matched in any case and removed together with empty parts, but a space
  // inside the part (around '=') stops the match and leaves the text whole.
  const std::vector<Case> cases = {
      {"FREQ=DAILY; from=completion ;BYDAY=MO", "FREQ=DAILY;BYDAY=MO", true},
      {"FREQ=DAILY", "FREQ=DAILY", false},
      {"FROM=COMPLETION;FREQ=WEEKLY ;; ;FROM=Completion", "FREQ=WEEKLY ", true},
      {"FREQ=DAILY;FROM = COMPLETION", "FREQ=DAILY;FROM = COMPLETION", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    const SplitRule split = split_from_completion(c.text);
    EXPECT_EQ(split.rule, c.rule) << c.text;
    EXPECT_EQ(split.from_completion, c.from_completion) << c.text;
  }
}

// berlin() lets a test pick expectations that depend on the zone's own daylight-saving dates.
class RecurrenceInZone : public ::testing::TestWithParam<const char*> {
 protected:
  ScopedLocalZone zone_{GetParam()};
  bool berlin() const { return std::string(GetParam()) == "Europe/Berlin"; }
};

// Berlin moves its clocks forward on 2024-03-31, and Sydney moves them back on 2024-04-07, so each
// zone crosses one change in opposite directions.
INSTANTIATE_TEST_SUITE_P(Zones, RecurrenceInZone, ::testing::Values("Europe/Berlin", "Australia/Sydney"));

TEST_P(RecurrenceInZone, FindsTheNextOccurrence) {
  // Anchors carry the day forward: 2024-01-31 monthly gives 2024-02-29, and from that occurrence
  // the next is 2024-03-29, while INTERVAL=2 skips February and keeps the 31st.
  check({
      // Monthly and yearly rules anchored on a day some months lack move to the month's last day.
      {"FREQ=MONTHLY", "2024-01-31", "2024-02-01", "2024-02-29"},
      {"FREQ=MONTHLY", "2024-02-29", "2024-03-01", "2024-03-29"},
      {"FREQ=MONTHLY;INTERVAL=2", "2024-01-31", "2024-02-01", "2024-03-31"},
      {"FREQ=YEARLY", "2024-02-29", "2024-03-01", "2025-02-28"},
      // An explicit BYMONTHDAY skips the months without that day.
      {"FREQ=MONTHLY;BYMONTHDAY=31", "2024-03-31", "2024-04-01", "2024-05-31"},
      {"FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=31", "2024-01-31", "2024-02-01", "nothing"},
      {"FREQ=MONTHLY;BYMONTH=3", "2024-01-15", "2024-01-15", "2024-03-15"},
      // The last working day of the month.
      {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", "2024-05-06", "2024-05-06", "2024-05-31"},
      {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", "2024-05-31", "2024-06-01", "2024-06-28"},
      {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", "2024-08-30", "2024-08-30", "2024-09-30"},
      {"FREQ=MONTHLY;BYDAY=MO;BYSETPOS=2,2", "2024-05-06", "2024-05-06", "2024-05-13"},
      {"FREQ=MONTHLY;BYDAY=-1FR", "2024-05-06", "2024-05-06", "2024-05-31"},
      {"FREQ=YEARLY;BYMONTH=11;BYDAY=4TH", "2024-01-01", "2024-01-01", "2024-11-28"},
      {"FREQ=YEARLY;BYMONTHDAY=-1;BYSETPOS=12", "2024-05-06", "2024-05-06", "2024-12-31"},
      // Weekly intervals count whole weeks from the anchor's week.
      {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH", "2024-05-06", "2024-05-06", "2024-05-09"},
      {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH", "2024-05-09", "2024-05-09", "2024-05-20"},
      {"FREQ=WEEKLY", "2024-05-09", "2024-05-09", "2024-05-16"},
      {"FREQ=WEEKLY;BYMONTH=6", "2024-05-06", "2024-05-06", "2024-06-03"},
      {"FREQ=DAILY;BYDAY=SA,SU", "2024-05-06", "2024-05-06", "2024-05-11"},
      {"FREQ=DAILY;INTERVAL=3", "2024-05-01T18:30", "2024-05-06", "2024-05-07T18:30:00"},
      {"FREQ=DAILY;FROM=COMPLETION", "2024-05-01", "2024-05-01", "2024-05-02"},
      {"RRULE:FREQ=DAILY", "2024-05-01", "2024-05-01", "2024-05-02"},
      {"FREQ=DAILY;BYMONTH=2;BYMONTHDAY=29", "2024-02-29", "2024-03-01", "2028-02-29"},
      // COUNT is what is left of the series; skipped occurrences use it up.
      {"FREQ=DAILY;COUNT=5", "2024-05-01", "2024-05-11", "nothing"},
      {"FREQ=DAILY;COUNT=20", "2024-05-01", "2024-05-11", "2024-05-11 | FREQ=DAILY;COUNT=10"},
      {" FREQ=DAILY;count=3 ", "2024-05-01", "2024-05-01", "2024-05-02 |  FREQ=DAILY;count=2"},
      {"FREQ=DAILY;COUNT=1", "2024-05-01", "2024-05-01", "nothing"},
      // UNTIL allows an occurrence on its own day.
      {"FREQ=DAILY;UNTIL=20240510", "2024-05-09T09:00", "2024-05-09", "2024-05-10T09:00:00"},
      {"FREQ=DAILY;UNTIL=20240510", "2024-05-10T09:00", "2024-05-10", "nothing"},
      {"FREQ=DAILY;UNTIL=20240510T000000Z", "2024-05-09", "2024-05-09", "2024-05-10"},
      {"FREQ=DAILY;X-UNKNOWN=1", "2024-05-01", "2024-05-01", "unreadable"},
  });
}

TEST_P(RecurrenceInZone, UtcAnchorsKeepTheirLocalTime) {
  if (berlin()) {
    // 07:00Z is 08:00 in Berlin winter time; after the change on 2024-03-31 the same 08:00 local
    // time is 06:00Z. In Sydney 21:00Z is 08:00 local (UTC+11); after the change on 2024-04-07
    // that 08:00 is 22:00Z on the day before.
    check({{"FREQ=DAILY", "2024-03-30T07:00:00Z", "2024-03-31", "2024-03-31T06:00:00Z"}});
  } else {
    check({{"FREQ=DAILY", "2024-04-05T21:00:00Z", "2024-04-07", "2024-04-06T22:00:00Z"}});
  }
  // Late evening in UTC is already Monday in both zones: the rule counts local dates.
  check({{"FREQ=WEEKLY;BYDAY=MO", "2024-05-05T23:30:00Z", "2024-05-06", "2024-05-12T23:30:00Z"}});
}

TEST_P(RecurrenceInZone, SearchLimitsAndTheLastYear) {
  // Adds whole days to an ISO date and prints the result, giving start dates far from the anchor
  // without writing them out.
  const auto plus = [](const std::string& from, int days) { return date_to_iso(shift_days(iso(from), days)); };
  // Rules near year 9999 end rather than overflow: a daily rule anchored on 9999-12-31 has nothing
  // after it, and INTERVAL=3000000 days from 2024 passes the end of the range.
  check({
      // A far start is reached at once, however many occurrences lie before it.
      {"FREQ=DAILY", "2011-01-01", plus("2011-01-01", 5000), plus("2011-01-01", 5000)},
      {"FREQ=DAILY", "2011-01-01", plus("2011-01-01", 5001), plus("2011-01-01", 5001)},
      {"FREQ=MONTHLY", "0001-01-31", "2024-01-01", "2024-01-31"},
      // Dates other clients use for "never".
      {"FREQ=DAILY;UNTIL=99991231", "9999-12-30", "9999-12-31", "9999-12-31"},
      {"FREQ=DAILY", "9999-12-31", "9999-12-31", "nothing"},
      {"FREQ=YEARLY", "9999-06-01", "9999-06-01", "nothing"},
      {"FREQ=DAILY", "9999-12-31T23:00:00Z", "9999-12-31", "nothing"},
      {"FREQ=WEEKLY;INTERVAL=1000", "2024-05-06", "2024-05-06", "2043-07-06"},
      {"FREQ=DAILY;INTERVAL=2000000", "2024-05-06", "2024-05-06", "7500-02-28"},
      {"FREQ=DAILY;INTERVAL=3000000", "2024-05-06", "2024-05-06", "nothing"},
  });
}

// The days from 0001-01-01 to `text`.
std::int64_t days_since_year_one(std::string_view text) {
  // 0001-01-01 gives 0 and 0001-01-02 gives 1.
  return (chr::sys_days{day(text)} - chr::sys_days{chr::year{1} / 1 / 1}).count();
}

// A far start costs no more than a near one: it is reached by arithmetic, and COUNT is lowered by
// every occurrence passed. Only a rule with both COUNT and BY parts steps, within its allowance.
TEST_P(RecurrenceInZone, FarStartsAreReachedAtOnce) {
  // Day d since 0001-01-01 is the series' occurrence number d + 1, so by 2026-12-17 exactly d
  // occurrences lie before it, the anchor included; the rewritten COUNT is what remains, counting
  // the found one. The same sum at small scale: COUNT=20 from 2024-05-01 passes ten days before
  // 2024-05-11 and keeps COUNT=10.
  const std::string many = std::to_string(2000000000 - days_since_year_one("2026-12-17"));
  check({
      {"FREQ=DAILY;COUNT=2000000000", "0001-01-01", "2026-12-17", "2026-12-17 | FREQ=DAILY;COUNT=" + many},
      {"FREQ=DAILY;COUNT=2000000000", "0001-01-01T08:15", "2026-12-17",
       "2026-12-17T08:15:00 | FREQ=DAILY;COUNT=" + many},
      {"FREQ=DAILY;INTERVAL=7;COUNT=4000000", "0001-01-01", "2026-12-17",
       "2026-12-21 | FREQ=DAILY;INTERVAL=7;COUNT=3894290"},
      {"FREQ=WEEKLY;COUNT=200000", "0001-01-01", "2026-12-17", "2026-12-21 | FREQ=WEEKLY;COUNT=94290"},
      // 24,276 months from January of year 1 to January 2024: the series must hold one more.
      {"FREQ=MONTHLY;COUNT=24277", "0001-01-31", "2024-01-01", "2024-01-31 | FREQ=MONTHLY;COUNT=1"},
      {"FREQ=MONTHLY;COUNT=24276", "0001-01-31", "2024-01-01", "nothing"},
      {"FREQ=MONTHLY;COUNT=30000", "0001-01-31", "2024-02-01", "2024-02-29 | FREQ=MONTHLY;COUNT=5723"},
      {"FREQ=YEARLY;COUNT=3000", "0004-02-29", "2026-03-01", "2027-02-28 | FREQ=YEARLY;COUNT=977"},
      {"FREQ=YEARLY;INTERVAL=4", "0004-02-29", "2026-03-01", "2028-02-29"},
      // Without COUNT nothing before the start matters, whatever the BY parts.
      {"FREQ=DAILY;BYDAY=MO", "0001-01-01", "2026-12-17", "2026-12-21"},
      {"FREQ=MONTHLY;BYDAY=-1FR;INTERVAL=5", "0001-01-01", "2026-12-17", "2027-04-30"},
      {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", "0004-02-29", "2026-03-01", "2028-02-29"},
      // COUNT and BY parts step through what is skipped: a few decades fit the allowance, twenty
      // centuries do not, and the search says so instead of ending the series.
      {"FREQ=DAILY;BYDAY=MO;COUNT=2000", "2000-01-03", "2026-12-17", "2026-12-21 | FREQ=DAILY;BYDAY=MO;COUNT=593"},
      {"FREQ=DAILY;BYDAY=MO;COUNT=2000000000", "0001-01-01", "2026-12-17", "gave up"},
      {"FREQ=YEARLY;BYMONTHDAY=1;COUNT=2000000000", "0001-01-01", "2026-12-17", "gave up"},
  });
}

// The rule's lists cost what their distinct values cost: each list below is 60 KB of one value
// or of every value over and over.
TEST_P(RecurrenceInZone, LongListsCostWhatTheirDistinctValuesCost) {
  // every_month repeats all twelve months 2300 times, and june repeats one value 30,001 times;
  // both must cost only what their distinct months cost.
  const std::string every_month = repeat("1,2,3,4,5,6,7,8,9,10,11,12,", 2300) + "12";
  const std::string june = repeat("6,", 30000) + "6";
  check({
      {"FREQ=YEARLY;BYMONTH=" + june, "1990-06-01", "2026-12-17", "2027-06-01"},
      {"FREQ=YEARLY;BYMONTH=" + every_month, "1990-06-15", "2026-12-17", "2027-01-15"},
      {"FREQ=YEARLY;COUNT=100;BYMONTH=" + june, "2000-06-01", "2026-12-17",
       "2027-06-01 | FREQ=YEARLY;COUNT=73;BYMONTH=" + june},
      {"FREQ=YEARLY;COUNT=1000;BYMONTH=" + every_month, "2000-01-15", "2026-12-17",
       "2027-01-15 | FREQ=YEARLY;COUNT=676;BYMONTH=" + every_month},
      {"FREQ=MONTHLY;COUNT=1000;BYMONTHDAY=" + repeat("1,", 30000) + "1", "2000-01-01", "2026-12-17",
       "2027-01-01 | FREQ=MONTHLY;COUNT=676;BYMONTHDAY=" + repeat("1,", 30000) + "1"},
      {"FREQ=YEARLY;BYMONTH=" + june + ";BYDAY=" + repeat("MO,", 20000) + "MO;BYSETPOS=" + repeat("-1,", 20000) + "-1",
       "1990-06-01", "2026-12-17", "2027-06-28"},
  });
}

// Found by fuzzing: an anchor at the last UTC second, seen from a zone east of UTC, had a local
// date that wrapped around to the year -32768, and the search found an occurrence before it.
TEST(RecurrenceRuleTest, AnchorsAtTheEndOfTheRangeHaveNoNextOccurrence) {
  // Apia lies east of UTC (UTC+13), so a local date taken from the last representable UTC instant
  // falls past the end of the calendar range.
  ScopedLocalZone zone("Pacific/Apia");
  // The largest whole-second instant the Instant type holds.
  const DateValue last = DateValue::utc(Instant{std::numeric_limits<std::int64_t>::max(), 0});
  // Both searches must succeed with no occurrence, whatever the lower bound.
  const auto monthly = next_occurrence("FREQ=MONTHLY;BYMONTHDAY=-31", last, chr::year{32767} / 12 / 31);
  EXPECT_TRUE(monthly.ok() && !*monthly);
  const auto daily = next_occurrence("FREQ=DAILY", last, chr::year{2024} / 1 / 1);
  EXPECT_TRUE(daily.ok() && !*daily);
}

// Rules any other client can store: each must answer at once with its result or as unreadable.
TEST_P(RecurrenceInZone, HostileRulesAnswerQuickly) {
  // 4294967295 is the largest accepted INTERVAL or COUNT, and one more is unreadable. With such an
  // interval only what falls inside the anchor's own week, month or year is left: 2024-05-10 in
  // the week of 2024-05-06, 2024-05-31 in May, and 2024-12-06 in 2024. BYSETPOS=366 is accepted
  // but picks from no set that large, so it finds nothing.
  check({
      {"FREQ=WEEKLY;INTERVAL=4000000000", "2024-05-06", "2024-05-07", "nothing"},
      {"FREQ=WEEKLY;INTERVAL=4294967295;BYDAY=MO,FR", "2024-05-06", "2024-05-06", "2024-05-10"},
      {"FREQ=WEEKLY;INTERVAL=4294967295;BYDAY=MO,FR", "2024-05-10", "2024-05-10", "nothing"},
      {"FREQ=DAILY;INTERVAL=4294967295", "2024-05-06", "2024-05-06", "nothing"},
      {"FREQ=MONTHLY;INTERVAL=4294967295", "2024-05-06", "2024-05-06", "nothing"},
      {"FREQ=MONTHLY;INTERVAL=4294967295;BYMONTHDAY=31", "2024-05-06", "2024-05-06", "2024-05-31"},
      {"FREQ=YEARLY;INTERVAL=4294967295", "2024-05-06", "2024-05-06", "nothing"},
      {"FREQ=YEARLY;INTERVAL=4294967295;BYMONTH=12", "2024-05-06", "2024-05-06", "2024-12-06"},
      {"FREQ=WEEKLY;INTERVAL=4294967296", "2024-05-06", "2024-05-06", "unreadable"},
      {"FREQ=DAILY;COUNT=0", "2024-05-06", "2024-05-06", "unreadable"},
      {"FREQ=DAILY;COUNT=4294967295", "2024-05-06", "2024-05-06", "2024-05-07 | FREQ=DAILY;COUNT=4294967294"},
      {"FREQ=MONTHLY;BYSETPOS=367;BYDAY=MO", "2024-05-06", "2024-05-06", "unreadable"},
      {"FREQ=MONTHLY;BYSETPOS=366;BYDAY=MO", "2024-05-06", "2024-05-06", "nothing"},
      {"FREQ=YEARLY;BYSETPOS=-366;BYMONTHDAY=1", "2024-05-06", "2024-05-06", "nothing"},
      {"FREQ=WEEKLY;BYDAY=1MO", "2024-05-06", "2024-05-06", "unreadable"},
      {"FREQ=WEEKLY;BYDAY=-53SU", "2024-05-06", "2024-05-06", "unreadable"},
      {"FREQ=YEARLY;BYDAY=MO", "2024-05-06", "2024-05-06", "unreadable"},
      {"FREQ=YEARLY;BYDAY=20MO", "2024-05-06", "2024-05-06", "unreadable"},
      {"FREQ=MONTHLY;BYDAY=5MO;BYMONTH=2", "2024-05-06", "2024-05-06", "2044-02-29"},
      {"FREQ=MONTHLY;BYDAY=53MO", "2024-05-06", "2024-05-06", "nothing"},
      {"FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30", "2024-05-06", "2024-05-06", "nothing"},
      {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", "2024-05-06", "2024-05-06", "nothing"},
      {"FREQ=DAILY;BYDAY=" + repeat("SU,", 50000) + "SA", "2024-05-06", "2024-05-06", "2024-05-11"},
      {"FREQ=MONTHLY;BYDAY=FR;BYSETPOS=" + repeat("1,", 50000) + "1", "2024-05-06", "2024-05-06", "2024-06-07"},
      {"FREQ=DAILY;BYMONTHDAY=" + repeat("31,", 50000) + "-31", "2024-05-06", "2024-05-06", "2024-05-31"},
      {repeat(";", 100000) + "FREQ=DAILY", "2024-05-06", "2024-05-06", "2024-05-07"},
      {"FREQ=DAILY;COUNT=99999999999", "2024-05-06", "2024-05-06", "unreadable"},
      {"FREQ=DAILY;UNTIL=garbage", "2024-05-06", "2024-05-06", "unreadable"},
      {"FREQ=DAILY;BYDAY=" + repeat("+", 100000) + "MO", "2024-05-06", "2024-05-06", "2024-05-13"},
      {"\xff\xfe FREQ=DAILY", "2024-05-06", "2024-05-06", "unreadable"},
      {"FREQ=D\xc3\xa4ILY", "2024-05-06", "2024-05-06", "unreadable"},
      {"FREQ", "2024-05-06", "2024-05-06", "unreadable"},
      {";;;", "2024-05-06", "2024-05-06", "unreadable"},
  });
}

}  // namespace
