// Date values of tasks and events: whole days, floating and UTC date-times, their texts and local time.
//
// Traps:
// - Three kinds of date that do not mix: a whole day (no time, no zone), a floating time (a
//   wall-clock time without zone, read in the machine's local zone whenever an instant is needed,
//   so its instant moves with that zone) and an instant (UTC). Compare instants with date_to_utc
//   and days with local_date.
// - A time with a TZID is read as an instant: the zone is applied once, when the text is read, and
//   the value is UTC from then on (a property written again is in UTC with a Z, its TZID gone). A
//   TZID the zone database does not know, and a wall-clock time its zone skips, leave it floating.
// - Day steps (shift_days) keep the wall-clock time of the machine's zone: across a change to or
//   from daylight saving time, an instant moved by one day lies 23 or 25 hours later.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ical/ical.hpp"

namespace tasks_core {

// An instant in UTC to the nanosecond. Whole seconds are held apart from the fraction so that any
// calendar year the program meets (9999 included, a common "never" date) fits without overflow.
struct Instant {
  std::int64_t seconds = 0;  // whole seconds since 1970-01-01T00:00:00Z, rounded down
  std::uint32_t nanos = 0;   // fraction of the second, 0 to 999,999,999

  static Instant from_time_point(std::chrono::system_clock::time_point at);
  static Instant from_sys_seconds(std::chrono::sys_seconds at, std::uint32_t nanos = 0);
  std::chrono::sys_seconds sys_seconds() const { return std::chrono::sys_seconds{std::chrono::seconds{seconds}}; }

  friend auto operator<=>(const Instant&, const Instant&) = default;
};

// The instant moved by a signed number of seconds (saturating at the ends of the 64-bit range).
Instant add_seconds(Instant at, std::int64_t seconds);

// A date of a task or event: a whole day, a wall-clock time without zone (floating, read in the
// user's local time) or an instant in UTC.
class DateValue {
 public:
  enum Kind : std::uint8_t { Date = 0, Floating = 1, Utc = 2 };

  DateValue() = default;  // the whole day 1970-01-01

  // Days outside the years -32767 to 32767 are brought to the nearest end of that range.
  static DateValue whole_day(std::chrono::local_days day);
  static DateValue whole_day(std::chrono::year_month_day day);  // an invalid day rolls over
  static DateValue floating(std::chrono::local_seconds wall_clock, std::uint32_t nanos = 0);
  static DateValue utc(Instant at);

  Kind kind() const { return kind_; }
  // The date as held: the wall-clock date for Date and Floating, the date in UTC for Utc.
  std::chrono::year_month_day ymd() const;
  // Seconds since 1970-01-01T00:00 on the value's own clock (wall clock, or UTC for Utc).
  std::int64_t seconds() const { return seconds_; }
  std::uint32_t nanos() const { return nanos_; }
  // Date and Floating: the wall-clock time. Utc: the instant read as a wall-clock time.
  std::chrono::local_seconds wall_clock() const { return std::chrono::local_seconds{std::chrono::seconds{seconds_}}; }
  // Utc: the instant. Date and Floating: the wall-clock time read as if it were UTC.
  Instant raw_instant() const { return {seconds_, nanos_}; }

  bool operator==(const DateValue&) const = default;

 private:
  Kind kind_ = Date;
  std::int64_t seconds_ = 0;
  std::uint32_t nanos_ = 0;
};

// Reads DUE, DTSTART, COMPLETED, TRIGGER and the like: VALUE=DATE, eight digits, a trailing Z,
// or a local time placed in its TZID zone (looked up by name; a skipped time stays floating).
std::optional<DateValue> parse_date_property(const Property& property);
// A property of that name: "%Y%m%d" with VALUE=DATE, "%Y%m%dT%H%M%S" or "%Y%m%dT%H%M%SZ".
Property date_property(std::string_view name, const DateValue& value);

// "%Y-%m-%d", "%Y-%m-%dT%H:%M:%S" or "%Y-%m-%dT%H:%M:%SZ" (never a fraction of a second).
std::string date_to_iso(const DateValue& value);
// Reads a date from the UI or from stored JSON: "%Y-%m-%d", RFC 3339 (held as UTC),
// "%Y-%m-%dT%H:%M:%S" or "%Y-%m-%dT%H:%M" (floating).
std::optional<DateValue> parse_iso_date(std::string_view text);

// The instant of a value: a floating time and a day's midnight are read in the local zone (the
// earlier instant when the time occurs twice; a skipped time is read as if it were UTC).
Instant date_to_utc(const DateValue& value);
// Moves by whole days keeping the kind; a UTC value keeps its local wall-clock time.
DateValue shift_days(const DateValue& value, std::int64_t days);

// "%Y%m%dT%H%M%SZ", the form of the time-stamp properties.
std::string utc_stamp(Instant at);
std::string utc_stamp(std::chrono::system_clock::time_point at);

// The local date of a value: its own date for Date and Floating, the date in the local zone for Utc.
std::chrono::year_month_day local_date(const DateValue& value);
// The date and the wall-clock time of an instant in the local zone.
std::chrono::year_month_day local_date(Instant at);
std::chrono::local_seconds local_time(Instant at);

// RFC 3339 in UTC: "2024-05-01T07:00:00Z", with 3, 6 or 9 fraction digits only when needed.
std::string format_rfc3339(Instant at);
// Reads RFC 3339 (T, t or a blank before the time; Z, z or a numeric offset; any fraction).
std::optional<Instant> parse_rfc3339(std::string_view text);

}  // namespace tasks_core
