// A series' end (UNTIL) read as another client reads it: every occurrence the engine steps through
// is compared with libical's expansion of the same rule, east and west of UTC.
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "dates/recur.hpp"

using namespace tasks_core;
namespace chr = std::chrono;

namespace {

constexpr int kMostOccurrences = 80;

// The kind of the date a rule repeats from, as the test gives it: a local wall-clock time in the
// test's zone, written to the server as UTC ("utc") or without zone ("floating"), or a whole day.
enum class Anchor { Utc, Floating, Day };

// The engine's occurrences, one after another, the anchor first ("2026-12-15T01:00:00Z" and the like).
std::vector<std::string> engine_occurrences(std::string rule, std::string_view anchor_text, Anchor kind) {
  DateValue current = parse_iso_date(anchor_text).value();
  if (kind == Anchor::Utc) current = DateValue::utc(date_to_utc(current));
  std::vector<std::string> out{date_to_iso(current)};
  while (out.size() < kMostOccurrences) {
    const chr::local_days after = chr::local_days(local_date(current)) + chr::days(1);
    const auto searched = next_occurrence(rule, current, chr::year_month_day(after));
    EXPECT_TRUE(searched.ok()) << rule;
    if (!searched.ok() || !*searched) break;
    const Occurrence& next = **searched;
    current = next.value;
    rule = next.rule_text;
    out.push_back(date_to_iso(current));
  }
  return out;
}

std::string iso_of(icaltimetype t) {
  if (t.zone != nullptr) t = icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone());
  char text[32];
  if (t.is_date) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
  } else {
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%s", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, icaltime_is_utc(t) ? "Z" : "");
  }
  return text;
}

// libical's occurrences of the same rule; a UTC anchor is given to it in the zone's own time, as a
// client with the zone's TZID would hold it, so that both step through the same wall-clock times.
std::vector<std::string> libical_occurrences(const std::string& rule, std::string_view anchor_text, Anchor kind,
                                             const char* zone) {
  std::string compact;
  for (char c : anchor_text) {
    if (c != '-' && c != ':') compact += c;
  }
  if (compact.size() == 13) compact += "00";  // "20261214T2000": the seconds libical needs
  icaltimetype start = icaltime_from_string(compact.c_str());
  if (kind == Anchor::Utc) start = icaltime_set_timezone(&start, icaltimezone_get_builtin_timezone(zone));
  icalrecurrencetype recurrence = icalrecurrencetype_from_string(rule.c_str());
  icalrecur_iterator* it = icalrecur_iterator_new(recurrence, start);
  std::vector<std::string> out;
  if (it == nullptr) return out;
  for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && out.size() < kMostOccurrences;
       t = icalrecur_iterator_next(it)) {
    out.push_back(iso_of(t));
  }
  icalrecur_iterator_free(it);
  return out;
}

struct UntilCase {
  const char* what;
  const char* rule_berlin;  // each zone's UNTIL is the one the page writes there for the chosen day
  const char* rule_new_york;
  const char* anchor;  // local wall-clock time (or day) in the test's zone
  Anchor kind;
  const char* last_berlin;  // the local day of the last occurrence in each zone
  const char* last_new_york;
};

class RepeatEndInZone : public ::testing::TestWithParam<const char*> {
 protected:
  ScopedLocalZone zone_{GetParam()};
  bool berlin() const { return std::string(GetParam()) == "Europe/Berlin"; }
};

INSTANTIATE_TEST_SUITE_P(Zones, RepeatEndInZone, ::testing::Values("Europe/Berlin", "America/New_York"));

TEST_P(RepeatEndInZone, EndsOnTheChosenDayAsLibicalDoes) {
  const UntilCase cases[] = {
      // "Daily at 20:00 until 18 Dec": the end of 18 Dec in the zone, written in UTC.
      {"end of the local day", "FREQ=DAILY;UNTIL=20261218T225959Z", "FREQ=DAILY;UNTIL=20261219T045959Z",
       "2026-12-14T20:00", Anchor::Utc, "2026-12-18", "2026-12-18"},
      // The end of 18 Dec in UTC is 19:00 in New York, before that day's 20:00 occurrence.
      {"end of the UTC day", "FREQ=DAILY;UNTIL=20261218T235959Z", "FREQ=DAILY;UNTIL=20261218T235959Z",
       "2026-12-14T20:00", Anchor::Utc, "2026-12-18", "2026-12-17"},
      {"late evening, weekly, across the change from summer time", "FREQ=WEEKLY;BYDAY=MO,TH;UNTIL=20261109T225959Z",
       "FREQ=WEEKLY;BYDAY=MO,TH;UNTIL=20261110T045959Z", "2026-10-15T23:30", Anchor::Utc, "2026-11-09", "2026-11-09"},
      {"monthly on the last Friday", "FREQ=MONTHLY;BYDAY=-1FR;UNTIL=20270326T225959Z",
       "FREQ=MONTHLY;BYDAY=-1FR;UNTIL=20270327T035959Z", "2026-09-25T07:15", Anchor::Utc, "2027-03-26", "2027-03-26"},
      {"floating times end at the day's last second", "FREQ=DAILY;UNTIL=20261218T235959",
       "FREQ=DAILY;UNTIL=20261218T235959", "2026-12-14T20:00", Anchor::Floating, "2026-12-18", "2026-12-18"},
      {"whole days end on the date", "FREQ=DAILY;INTERVAL=2;UNTIL=20261218", "FREQ=DAILY;INTERVAL=2;UNTIL=20261218",
       "2026-12-10", Anchor::Day, "2026-12-18", "2026-12-18"},
  };
  for (const UntilCase& c : cases) {
    const std::string rule = berlin() ? c.rule_berlin : c.rule_new_york;
    const std::vector<std::string> ours = engine_occurrences(rule, c.anchor, c.kind);
    EXPECT_EQ(ours, libical_occurrences(rule, c.anchor, c.kind, GetParam())) << c.what << ": " << rule;
    ASSERT_FALSE(ours.empty()) << c.what;
    EXPECT_EQ(date_to_iso(DateValue::whole_day(local_date(parse_iso_date(ours.back()).value()))),
              berlin() ? c.last_berlin : c.last_new_york)
        << c.what << ": " << rule;
  }
}

}  // namespace
