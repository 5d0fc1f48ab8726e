// The search for the next occurrence of a repeat rule.
//
// Dates are handled as day numbers (days since 1970-01-01) on the local calendar. The search is
// bounded three times: by a fixed window per step, by a horizon at the end of year 9999, past which
// no occurrence exists, and by an allowance of candidate dates per call. Each step jumps straight
// to the periods that the interval allows, so its cost does not grow with the interval (an INTERVAL
// of four billion answers at once), and the rule's lists are folded into sets of their distinct
// values first, so it does not grow with them either.
#include <algorithm>
#include <array>
#include <bitset>

#include "dates/recur.hpp"

namespace tasks_core {

namespace {

namespace chr = std::chrono;

constexpr int kDailySteps = 3000;          // DAILY: steps of the interval per step of the search
constexpr std::int64_t kWeeklySpan = 420;  // WEEKLY: days scanned per step, times the interval
constexpr int kMonthlyPeriods = 1200;      // MONTHLY: months looked at per step (each a step of the interval)
constexpr int kYearlyPeriods = 200;        // YEARLY: years looked at per step (each a step of the interval)
constexpr int kLastYear = 9999;            // no occurrence after the end of this year

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::int64_t day_of(chr::year_month_day ymd) { return chr::sys_days{ymd}.time_since_epoch().count(); }

constexpr std::int64_t kHorizon = chr::sys_days{chr::year{kLastYear} / chr::December / 31}.time_since_epoch().count();
constexpr std::int64_t kFirstDay = chr::sys_days{chr::year{1} / chr::January / 1}.time_since_epoch().count();

// The first day after `current` that lies a whole number of `step`s after `origin`.
std::int64_t next_on_grid(std::int64_t current, std::int64_t origin, std::int64_t step) {
  return origin + (floor_div(current - origin, step) + 1) * step;
}

// The first index from `from` on that lies a whole number of `step`s after `origin`.
std::int64_t first_on_grid(std::int64_t from, std::int64_t origin, std::int64_t step) {
  return origin + floor_div(from - origin + step - 1, step) * step;
}

struct Civil {
  std::int64_t year;
  unsigned month;  // 1 to 12
  unsigned day;    // 1 to 31
};

Civil civil(std::int64_t day) {
  const chr::year_month_day ymd{chr::sys_days{chr::days{day}}};
  return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day())};
}

std::int64_t day_of(std::int64_t year, unsigned month, unsigned day) {
  return day_of(chr::year_month_day{chr::year{static_cast<int>(year)}, chr::month{month}, chr::day{day}});
}

// Monday = 0 ... Sunday = 6 (1970-01-01 was a Thursday).
int weekday_of(std::int64_t day) { return static_cast<int>(day - floor_div(day + 3, 7) * 7 + 3); }

unsigned month_length(std::int64_t year, unsigned month) {
  return static_cast<unsigned>(
      chr::year_month_day_last{chr::year{static_cast<int>(year)}, chr::month_day_last{chr::month{month}}}.day());
}

bool bit(std::uint64_t mask, std::int64_t n) { return n >= 0 && n < 64 && ((mask >> n) & 1U) != 0; }

// The day test of BYMONTH, BYMONTHDAY and BYDAY, folded into bit masks so that a test costs the
// same however long the rule's lists are.
class DayTest {
 public:
  explicit DayTest(const RecurrenceRule& rule)
      : has_months_(!rule.by_month.empty()),
        has_month_days_(!rule.by_month_day.empty()),
        has_days_(!rule.by_day.empty()) {
    for (std::int32_t m : rule.by_month) months_ |= std::uint64_t{1} << m;
    for (std::int32_t d : rule.by_month_day) {
      if (d > 0) {
        month_days_ |= std::uint64_t{1} << d;
      } else {
        month_days_from_end_ |= std::uint64_t{1} << -d;
      }
    }
    for (const ByDay& entry : rule.by_day) {
      Weekday& w = weekdays_[entry.weekday];
      if (entry.ordinal == 0) {
        w.any = true;
      } else if (entry.ordinal > 0) {
        w.nth |= std::uint64_t{1} << entry.ordinal;
      } else {
        w.nth_from_end |= std::uint64_t{1} << -entry.ordinal;
      }
    }
  }

  bool month_allowed(unsigned month) const { return !has_months_ || bit(months_, month); }
  bool has_day_parts() const { return has_days_ || has_month_days_; }

  bool passes(const Civil& c, int weekday, unsigned length) const {
    if (!month_allowed(c.month)) return false;
    if (has_month_days_ && !bit(month_days_, c.day) && !bit(month_days_from_end_, length + 1 - c.day)) return false;
    if (has_days_) {
      const Weekday& w = weekdays_[weekday];
      if (!w.any && !bit(w.nth, (c.day - 1) / 7 + 1) && !bit(w.nth_from_end, (length - c.day) / 7 + 1)) return false;
    }
    return true;
  }

 private:
  struct Weekday {
    bool any = false;                // an entry without ordinal
    std::uint64_t nth = 0;           // bit n: the n-th of the month
    std::uint64_t nth_from_end = 0;  // bit n: the n-th counted from the month's end
  };
  bool has_months_, has_month_days_, has_days_;
  std::uint64_t months_ = 0, month_days_ = 0, month_days_from_end_ = 0;
  std::array<Weekday, 7> weekdays_{};
};

// BYSETPOS over one period's sorted, distinct dates.
class SetPositions {
 public:
  explicit SetPositions(const RecurrenceRule& rule) : active_(!rule.by_set_pos.empty()) {
    for (std::int32_t n : rule.by_set_pos) {
      (n > 0 ? from_start_ : from_end_).set(static_cast<std::size_t>(n > 0 ? n : -n));
    }
  }

  // The earliest picked date later than `after`. Only the earliest counts, so an entry given
  // twice changes nothing here.
  std::optional<std::int64_t> earliest_after(const std::vector<std::int64_t>& dates, std::int64_t after) const {
    const std::size_t n = dates.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (dates[i] <= after) continue;
      if (!active_) return dates[i];
      const std::size_t position = i + 1, position_from_end = n - i;
      if ((position <= 366 && from_start_[position]) || (position_from_end <= 366 && from_end_[position_from_end])) {
        return dates[i];
      }
    }
    return std::nullopt;
  }

 private:
  bool active_;
  std::bitset<367> from_start_, from_end_;
};

class CandidateSearch {
 public:
  CandidateSearch(const RecurrenceRule& rule, std::int64_t reference)
      : freq_(rule.freq),
        interval_(rule.interval),
        test_(rule),
        set_pos_(rule),
        plain_(rule.by_day.empty() && rule.by_month_day.empty() && rule.by_month.empty() && rule.by_set_pos.empty()),
        yearly_months_(yearly_months(rule, civil(reference).month)),
        reference_(reference),
        reference_civil_(civil(reference)) {
    if (rule.by_day.empty()) {
      weekdays_.set(static_cast<std::size_t>(weekday_of(reference)));
    } else {
      for (const ByDay& d : rule.by_day) weekdays_.set(d.weekday);
    }
  }

  // The first date of the rule after `current`, within the step's window, the horizon and what is
  // left of the allowance.
  std::optional<std::int64_t> after(std::int64_t current) const {
    switch (freq_) {
      case Frequency::Daily:
        return daily(current);
      case Frequency::Weekly:
        return weekly(current);
      case Frequency::Monthly:
        return monthly(current);
      case Frequency::Yearly:
        break;
    }
    return yearly(current);
  }

  // True once the candidates looked at have used up the allowance.
  bool exhausted() const { return spent_ > kMaxOccurrenceCandidates; }

  // A rule without BY parts: exactly one occurrence per period of the interval.
  bool plain() const { return plain_; }

  // For a plain rule: the number of occurrences after the reference date and before `first`, and
  // the day of the last of them (the reference date itself when there is none).
  std::pair<std::int64_t, std::int64_t> plain_occurrences_before(std::int64_t first) const {
    std::int64_t periods = 0;
    switch (freq_) {
      case Frequency::Daily:
        periods = first - reference_;
        break;
      case Frequency::Weekly:
        periods = floor_div(first - reference_, 7);
        break;
      case Frequency::Monthly: {
        const Civil c = civil(first);
        periods = (c.year * 12 + c.month - 1) - (reference_civil_.year * 12 + reference_civil_.month - 1);
        break;
      }
      case Frequency::Yearly:
        periods = civil(first).year - reference_civil_.year;
        break;
    }
    std::int64_t k = std::max<std::int64_t>(floor_div(periods, interval_), 0);
    while (k > 0 && plain_occurrence(k) >= first) --k;
    return {k, plain_occurrence(k)};
  }

 private:
  // The k-th occurrence of a plain rule after the reference date (which is the 0th).
  std::int64_t plain_occurrence(std::int64_t k) const {
    switch (freq_) {
      case Frequency::Daily:
        return reference_ + k * interval_;
      case Frequency::Weekly:
        return reference_ + 7 * k * interval_;
      case Frequency::Monthly: {
        const std::int64_t index = reference_civil_.year * 12 + (reference_civil_.month - 1) + k * interval_;
        const std::int64_t year = floor_div(index, 12);
        const auto month = static_cast<unsigned>(index - year * 12 + 1);
        return day_of(year, month, std::min(reference_civil_.day, month_length(year, month)));
      }
      case Frequency::Yearly:
        break;
    }
    const std::int64_t year = reference_civil_.year + k * interval_;
    return day_of(year, reference_civil_.month,
                  std::min(reference_civil_.day, month_length(year, reference_civil_.month)));
  }

  // Counts `n` candidates against the allowance; false once it is used up.
  bool spend(std::int64_t n) const {
    spent_ += n;
    return !exhausted();
  }

  // The months a YEARLY rule expands, each once and in calendar order: those of BYMONTH, else all
  // twelve when BYMONTHDAY picks days, else the reference date's month.
  static std::vector<unsigned> yearly_months(const RecurrenceRule& rule, unsigned reference_month) {
    std::vector<unsigned> months;
    const DayTest test(rule);
    if (!rule.by_month.empty()) {
      for (unsigned m = 1; m <= 12; ++m) {
        if (test.month_allowed(m)) months.push_back(m);
      }
    } else if (!rule.by_month_day.empty()) {
      for (unsigned m = 1; m <= 12; ++m) months.push_back(m);
    } else {
      months.push_back(reference_month);
    }
    return months;
  }

  std::optional<std::int64_t> daily(std::int64_t current) const {
    std::int64_t day = next_on_grid(current, reference_, interval_);
    for (int step = 0; step < kDailySteps; ++step, day += interval_) {
      if (day > kHorizon || !spend(1)) return std::nullopt;
      const Civil c = civil(day);
      if (test_.passes(c, weekday_of(day), month_length(c.year, c.month))) return day;
    }
    return std::nullopt;
  }

  // Scans current+1 ... current + interval × 420, visiting only the weeks that lie a multiple of
  // the interval after the reference date's week (no other week can hold a candidate).
  std::optional<std::int64_t> weekly(std::int64_t current) const {
    const std::int64_t last = std::min(current + interval_ * kWeeklySpan, kHorizon);
    const std::int64_t period = interval_ * 7;
    const std::int64_t reference_week = reference_ - weekday_of(reference_);
    const std::int64_t current_week = current - weekday_of(current);
    std::int64_t week = first_on_grid(current_week, reference_week, period);
    for (; week <= last; week += period) {
      if (!spend(7)) return std::nullopt;
      for (int offset = 0; offset < 7; ++offset) {
        const std::int64_t day = week + offset;
        if (day <= current) continue;
        if (day > last) return std::nullopt;
        if (weekdays_[static_cast<std::size_t>(offset)] && test_.month_allowed(civil(day).month)) return day;
      }
    }
    return std::nullopt;
  }

  std::optional<std::int64_t> monthly(std::int64_t current) const {
    const Civil c = civil(current);
    const std::int64_t reference_index = reference_civil_.year * 12 + (reference_civil_.month - 1);
    const std::int64_t first = first_on_grid(c.year * 12 + (c.month - 1), reference_index, interval_);
    const std::int64_t horizon = std::int64_t{kLastYear} * 12 + 11;
    std::vector<std::int64_t> dates;
    for (int k = 0; k < kMonthlyPeriods; ++k) {
      const std::int64_t index = first + k * interval_;
      if (index > horizon || !spend(1)) return std::nullopt;
      const std::int64_t year = floor_div(index, 12);
      const auto month = static_cast<unsigned>(index - year * 12 + 1);
      if (!test_.month_allowed(month)) continue;
      dates.clear();
      if (!expand_month(year, month, dates)) return std::nullopt;
      if (auto day = set_pos_.earliest_after(dates, current)) return day;
    }
    return std::nullopt;
  }

  std::optional<std::int64_t> yearly(std::int64_t current) const {
    const std::int64_t first = first_on_grid(civil(current).year, reference_civil_.year, interval_);
    std::vector<std::int64_t> dates;
    for (int k = 0; k < kYearlyPeriods; ++k) {
      const std::int64_t year = first + k * interval_;
      if (year > kLastYear || !spend(1)) return std::nullopt;
      dates.clear();
      // The months come in calendar order, each once: the dates are sorted and distinct.
      for (unsigned m : yearly_months_) {
        if (!expand_month(year, m, dates)) return std::nullopt;
      }
      if (auto day = set_pos_.earliest_after(dates, current)) return day;
    }
    return std::nullopt;
  }

  // Adds the month's dates in order: those passing the day test when the rule has BYDAY or
  // BYMONTHDAY, else the reference date's day of the month, capped at the month's length. False
  // when the allowance is used up.
  bool expand_month(std::int64_t year, unsigned month, std::vector<std::int64_t>& out) const {
    const unsigned length = month_length(year, month);
    if (!test_.has_day_parts()) {
      out.push_back(day_of(year, month, std::min(reference_civil_.day, length)));
      return spend(1);
    }
    if (!spend(length)) return false;
    const std::int64_t first = day_of(year, month, 1);
    const int first_weekday = weekday_of(first);
    for (unsigned d = 1; d <= length; ++d) {
      if (test_.passes(Civil{year, month, d}, (first_weekday + static_cast<int>(d) - 1) % 7, length)) {
        out.push_back(first + d - 1);
      }
    }
    return true;
  }

  Frequency freq_;
  std::int64_t interval_;
  DayTest test_;
  SetPositions set_pos_;
  bool plain_;
  std::vector<unsigned> yearly_months_;
  std::int64_t reference_;
  Civil reference_civil_;
  std::bitset<7> weekdays_;  // WEEKLY: the weekdays that repeat
  mutable std::int64_t spent_ = 0;
};

// Whether an occurrence lies after the series' end. Between two times UNTIL is the last instant
// allowed, as every other client reads it. A whole-day UNTIL, or any UNTIL of a rule that repeats
// whole days, allows its own local day.
bool past_until(const DateValue& until, const DateValue& occurrence, std::int64_t occurrence_day) {
  if (until.kind() == DateValue::Date || occurrence.kind() == DateValue::Date) {
    return occurrence_day > day_of(local_date(until));
  }
  return date_to_utc(occurrence) > date_to_utc(until);
}

}  // namespace

Result<std::optional<Occurrence>> next_occurrence(std::string_view rule_text, const DateValue& anchor,
                                                  chr::year_month_day not_before) {
  const std::optional<RecurrenceRule> rule = parse_rrule(rule_text);
  if (!rule) return std::optional<Occurrence>();

  // The anchor's local date stays the reference for the whole search.
  const std::int64_t anchor_day = day_of(local_date(anchor));
  const CandidateSearch search(*rule, anchor_day);
  const std::int64_t first_allowed = day_of(not_before);
  DateValue current = anchor;
  std::optional<std::uint32_t> remaining = rule->count;

  // A far start is reached at once: without COUNT nothing before it matters, and a plain rule
  // skips whole occurrences, each of which uses its part of COUNT.
  const std::int64_t far_start = std::min(first_allowed, kHorizon + 1) - 1;
  if (far_start > anchor_day && anchor_day >= kFirstDay) {
    if (!remaining) {
      current = shift_days(anchor, far_start - anchor_day);
    } else if (search.plain()) {
      const auto [skipped, last_day] = search.plain_occurrences_before(far_start + 1);
      if (skipped >= *remaining) return std::optional<Occurrence>();  // the series is used up
      *remaining -= static_cast<std::uint32_t>(skipped);
      current = shift_days(anchor, last_day - anchor_day);
    }
  }

  for (;;) {
    if (remaining) {
      if (*remaining < 2) return std::optional<Occurrence>();  // the series is used up
      --*remaining;
    }
    const std::int64_t current_day = day_of(local_date(current));
    const std::optional<std::int64_t> candidate = search.after(current_day);
    if (!candidate) {
      if (search.exhausted()) return CoreError::invalid(std::string(kNoNextDateMessage));
      return std::optional<Occurrence>();
    }
    current = shift_days(current, *candidate - current_day);
    const std::int64_t day = day_of(local_date(current));

    if (rule->until && past_until(*rule->until, current, day)) return std::optional<Occurrence>();
    if (day < first_allowed) continue;  // skipped, but it has used its part of COUNT
    std::string kept =
        (!rule->count || *remaining == *rule->count) ? std::string(rule_text) : rewrite_count(rule_text, *remaining);
    return std::optional<Occurrence>(Occurrence{current, std::move(kept)});
  }
}

}  // namespace tasks_core
