// Repeat rules of tasks: reading an RRULE text, finding the next occurrence, COUNT and FROM=COMPLETION edits.
//
// Traps:
// - COUNT counts the occurrences left, the current one included, not the length of the series.
//   Each advance lowers it and so rewrites the stored rule text (Occurrence::rule_text); a rule
//   with COUNT=1 has no next occurrence.
// - A month day that a month lacks (the 31st in April, 29 February outside leap years) is clamped
//   to the month's last day, and the clamped day becomes the next anchor: a task due on 31 January
//   repeats on 28 February, then on 28 March.
// - Weeks always start on Monday: WKST is read and ignored.
// - UNTIL between times is an instant, the last one allowed, as every other client reads it: a
//   series ending on a local day ends at that day's last second in the local zone (written in UTC
//   when the series' times are). A whole-day UNTIL, or any UNTIL of a series of whole days, allows
//   an occurrence on its own local day.
// - FROM=COMPLETION is a rule part of our own, not RFC 5545's: the next date counts from the day of
//   completion. Other clients do not know it, so the stored RRULE leaves it out and the property
//   X-QUORVEL-REPEAT-FROM:COMPLETION carries it (a stored RRULE that holds it counts as well); the
//   task's rule text as the UI sees it shows it again.
// - The search is bounded: a fixed window per step from one occurrence to the next, a horizon at
//   9999-12-31 after which no occurrence exists, and a fixed allowance of candidate dates per call
//   whatever the rule's lists hold. A step that finds no date within its window ends the series;
//   a call that spends its allowance fails instead (kNoNextDateMessage): the series may go on, so
//   the task must not be taken for finished.
// - A far `not_before` is reached by arithmetic where the rule allows it: a rule without COUNT
//   starts its search just before that day, and a rule without BY parts skips whole occurrences,
//   lowering its COUNT by as many. Only a rule with both COUNT and BY parts steps through the
//   occurrences it skips, and those count against the allowance.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "dates/dates.hpp"

namespace tasks_core {

enum class Frequency : std::uint8_t { Daily = 0, Weekly = 1, Monthly = 2, Yearly = 3 };

// One BYDAY item: an optional ordinal and a weekday.
struct ByDay {
  std::int32_t ordinal = 0;  // 0: none; else 1 to 53 either way (negative counts from the end)
  std::uint8_t weekday = 0;  // Monday = 0 ... Sunday = 6

  bool operator==(const ByDay&) const = default;
};

// A rule in the supported subset of RFC 5545. Weeks always start on Monday (WKST is ignored).
struct RecurrenceRule {
  Frequency freq = Frequency::Daily;
  std::uint32_t interval = 1;          // at least 1
  std::optional<std::uint32_t> count;  // occurrences left, the current one included
  std::optional<DateValue> until;
  std::vector<ByDay> by_day;               // in the order written
  std::vector<std::int32_t> by_month_day;  // 1 to 31 either way; -1 is the month's last day
  std::vector<std::int32_t> by_month;      // 1 to 12, in the order written
  std::vector<std::int32_t> by_set_pos;    // 1 to 366 either way
  bool from_completion = false;            // the program's own part FROM=COMPLETION was present

  bool operator==(const RecurrenceRule&) const = default;
};

// Reads a rule text ("RRULE:" prefixes allowed); nothing when it is not a readable rule.
std::optional<RecurrenceRule> parse_rrule(std::string_view text);

// The next occurrence of a rule and the rule text to keep (COUNT lowered by the occurrences used).
struct Occurrence {
  DateValue value;  // of the anchor's kind, with the anchor's (local) time of day
  std::string rule_text;
};

// The most candidate dates one search looks at: a few milliseconds of work, whatever the rule.
inline constexpr std::int64_t kMaxOccurrenceCandidates = 400'000;
inline constexpr std::string_view kNoNextDateMessage =
    "Could not find the next date of this task's repeat rule, so the task stays open. Change or remove "
    "its repeat rule to complete it.";

// The first occurrence after `anchor` whose local date is not before `not_before`. Nothing when the
// rule is unreadable, the series has ended (COUNT, UNTIL, year 9999) or a step finds no date within
// its window. Fails with CoreError::Invalid kNoNextDateMessage when the search spends its allowance
// of candidates before it finds one.
Result<std::optional<Occurrence>> next_occurrence(std::string_view rule_text, const DateValue& anchor,
                                                  std::chrono::year_month_day not_before);

// The rule text with every COUNT part set to `count`; every other part stays as written.
std::string rewrite_count(std::string_view text, std::uint32_t count);

struct SplitRule {
  std::string rule;              // the text without its FROM=COMPLETION and empty parts
  bool from_completion = false;  // a FROM=COMPLETION part was dropped
};
SplitRule split_from_completion(std::string_view text);

}  // namespace tasks_core
