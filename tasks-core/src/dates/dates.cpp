/*
 * Converts dates and times between iCalendar properties, ISO text and RFC 3339 text. Parsers turn
 * text into day or second counts from 1970-01-01. A DateValue records whether its count is a whole
 * day, a floating wall-clock time or a UTC instant, and writers turn it back into text. Zones come
 * from the tz database through date/tz.h; wall_to_utc and offset_at convert between wall-clock and
 * UTC, reading the time as UTC when the zone cannot answer. Calendar arithmetic stays within the
 * years -32767 to 32767 by clamping day and second counts.
 */
#include "dates/dates.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>
#include <vector>

#include <date/tz.h>

#include "base/clock.hpp"
#include "text/text.hpp"

namespace tasks_core {

namespace {

namespace chr = std::chrono;

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::uint32_t kNanosPerSecond = 1'000'000'000;

// The days the calendar arithmetic holds: the years -32767 to 32767 of the proleptic calendar.
constexpr std::int64_t kMinDay = chr::sys_days{chr::year{-32767} / chr::January / 1}.time_since_epoch().count();
// Day numbers count from 1970-01-01 as day 0, so kMinDay is negative.
constexpr std::int64_t kMaxDay = chr::sys_days{chr::year{32767} / chr::December / 31}.time_since_epoch().count();
constexpr std::int64_t kMinSecond = kMinDay * kSecondsPerDay;
// The last second of the last day: day N covers N*86400 through (N+1)*86400-1.
constexpr std::int64_t kMaxSecond = (kMaxDay + 1) * kSecondsPerDay - 1;

// Rounds toward negative infinity, unlike C++ division, which truncates. For example, -1 / 86400
// truncates to 0 but floors to -1, which puts the second before 1970 on 1969-12-31.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::int64_t clamp_day(std::int64_t day) { return std::clamp(day, kMinDay, kMaxDay); }
std::int64_t clamp_second(std::int64_t s) { return std::clamp(s, kMinSecond, kMaxSecond); }

chr::year_month_day ymd_of_day(std::int64_t day) { return chr::year_month_day{chr::sys_days{chr::days{day}}}; }

// --- Time zones ------------------------------------------------------------------------------

// The zone's offset from UTC at an instant, in seconds.
std::int64_t offset_at(const date::time_zone* zone, std::int64_t utc_seconds) {
  // When the lookup throws, the offset is 0, so the zone is read as UTC.
  try {
    return zone->get_info(date::sys_seconds{chr::seconds{utc_seconds}}).offset.count();
  } catch (const std::exception&) {
    return 0;
  }
}

// The instant of a wall-clock time in a zone: the earlier one when the time occurs twice; nothing
// when the time is skipped by a change of the clocks.
std::optional<std::int64_t> wall_to_utc(const date::time_zone* zone, std::int64_t wall_seconds) {
  try {
    const date::local_info info = zone->get_info(date::local_seconds{chr::seconds{wall_seconds}});
    switch (info.result) {
      case date::local_info::unique:
        return wall_seconds - info.first.offset.count();
      case date::local_info::ambiguous:
        // The earlier instant has the larger offset. At 02:30 in a zone moving from +02:00 back to
        // +01:00, the candidates are 00:30Z and 01:30Z, and 00:30Z is returned.
        return std::min(wall_seconds - info.first.offset.count(), wall_seconds - info.second.offset.count());
      default:
        // The time falls in a gap the zone skips.
        return std::nullopt;
    }
  } catch (const std::exception&) {
    // A throwing lookup reads the wall-clock time as UTC, unlike a skipped time, which yields
    // nothing.
    return wall_seconds;
  }
}

// A wall-clock time in the local zone as an instant; a skipped time is read as if it were UTC.
std::int64_t local_wall_to_utc(std::int64_t wall_seconds) {
  return wall_to_utc(local_zone(), wall_seconds).value_or(wall_seconds);
}

// A TZID value resolved to a database zone: the exact name, else the last three, two or one of its
// slash-separated parts (so that "/vendor/2005/Europe/Berlin" finds Europe/Berlin).
const date::time_zone* zone_for_tzid(std::string_view raw) {
  // Surrounding whitespace and any run of quotes at either end are stripped before the exact
  // lookup.
  std::string_view name = trim(raw);
  while (!name.empty() && name.front() == '"') name.remove_prefix(1);
  while (!name.empty() && name.back() == '"') name.remove_suffix(1);
  if (const date::time_zone* z = find_zone(std::string(name))) return z;

  std::string_view rest = name;
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Splits at every slash. parts always gets at least one element, and a trailing slash yields an
  // empty last part.
  while (true) {
    const std::size_t slash = rest.find('/', start);
    parts.push_back(rest.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  // Joins the last n parts with slashes; the callers check parts.size() first, so n never exceeds
  // it.
  auto last = [&parts](std::size_t n) {
    std::string joined;
    for (std::size_t i = parts.size() - n; i < parts.size(); ++i) {
      if (i != parts.size() - n) joined.push_back('/');
      joined.append(parts[i]);
    }
    return joined;
  };
  if (parts.size() > 2) {
    if (const date::time_zone* z = find_zone(last(3))) return z;
  }
  // For "/vendor/2005/Europe/Berlin" the exact name fails and the parts are vendor, 2005, Europe
  // and Berlin. "2005/Europe/Berlin" is tried first, then "Europe/Berlin".
  if (parts.size() >= 2) {
    if (const date::time_zone* z = find_zone(last(2))) return z;
  }
  // Last of all, the final part alone, which may be empty; null when find_zone finds no match.
  return find_zone(std::string(parts.back()));
}

// --- Fixed-width readers ---------------------------------------------------------------------

bool read_number(std::string_view s, std::size_t pos, std::size_t width, int& out) {
  // Reads exactly width ASCII digits, with no sign or space. Widths here are at most 4, so value
  // cannot overflow.
  if (pos + width > s.size()) return false;
  int value = 0;
  for (std::size_t i = pos; i < pos + width; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  out = value;
  return true;
}

std::optional<std::int64_t> day_number(int y, int m, int d) {
  const chr::year_month_day ymd{chr::year{y}, chr::month{static_cast<unsigned>(m)}, chr::day{static_cast<unsigned>(d)}};
  // ok() rejects months outside 1 to 12 and days the month lacks. So 2023-02-29 yields nothing,
  // while 2024-02-29 is day 19782.
  if (!ymd.ok()) return std::nullopt;
  return chr::sys_days{ymd}.time_since_epoch().count();
}

std::optional<std::int64_t> seconds_of_day(int h, int m, int s) {
  // Hour 24 and second 60 are refused; 12:34:56 gives 45296.
  if (h > 23 || m > 59 || s > 59) return std::nullopt;
  return h * 3600 + m * 60 + s;
}

// "%Y%m%d": exactly eight digits forming a valid date; the day number.
std::optional<std::int64_t> read_compact_date(std::string_view s) {
  int y, m, d;
  if (s.size() != 8 || !read_number(s, 0, 4, y) || !read_number(s, 4, 2, m) || !read_number(s, 6, 2, d)) {
    return std::nullopt;
  }
  return day_number(y, m, d);
}

// "%Y%m%dT%H%M%S": seconds since 1970-01-01T00:00 on the clock it is read on.
std::optional<std::int64_t> read_compact_date_time(std::string_view s) {
  int hh, mm, ss;
  // The time fields are checked here; read_compact_date checks the first eight characters as the
  // date.
  if (s.size() != 15 || s[8] != 'T' || !read_number(s, 9, 2, hh) || !read_number(s, 11, 2, mm) ||
      !read_number(s, 13, 2, ss)) {
    return std::nullopt;
  }
  const auto day = read_compact_date(s.substr(0, 8));
  const auto tod = seconds_of_day(hh, mm, ss);
  if (!day || !tod) return std::nullopt;
  // "19700102T000001" gives 1 * 86400 + 1 = 86401.
  return *day * kSecondsPerDay + *tod;
}

// "%Y-%m-%d" at the start of the text; the day number.
std::optional<std::int64_t> read_dashed_date(std::string_view s) {
  int y, m, d;
  // Only the first ten characters are read; callers that need the whole text to be a date check
  // its length themselves.
  if (s.size() < 10 || !read_number(s, 0, 4, y) || s[4] != '-' || !read_number(s, 5, 2, m) || s[7] != '-' ||
      !read_number(s, 8, 2, d)) {
    return std::nullopt;
  }
  return day_number(y, m, d);
}

// "%Y-%m-%dT%H:%M" (16 characters) or "%Y-%m-%dT%H:%M:%S" (19 characters), as wall-clock seconds.
std::optional<std::int64_t> read_dashed_date_time(std::string_view s) {
  if (s.size() != 16 && s.size() != 19) return std::nullopt;
  // The 16-character form has no seconds, so ss stays 0.
  int hh, mm, ss = 0;
  if (s[10] != 'T' || !read_number(s, 11, 2, hh) || s[13] != ':' || !read_number(s, 14, 2, mm)) return std::nullopt;
  if (s.size() == 19 && (s[16] != ':' || !read_number(s, 17, 2, ss))) return std::nullopt;
  // The date part is the first ten characters, as read_dashed_date reads them.
  const auto day = read_dashed_date(s);
  const auto tod = seconds_of_day(hh, mm, ss);
  if (!day || !tod) return std::nullopt;
  return *day * kSecondsPerDay + *tod;
}

// --- Writers ---------------------------------------------------------------------------------

struct Fields {
  int year;
  unsigned month, day, hour, minute, second;
};

Fields fields_of(std::int64_t seconds) {
  // Flooring keeps the time of day within 0 to 86399 before 1970. For example, -1 gives day -1 and
  // time of day 86399, which is 1969-12-31T23:59:59.
  const std::int64_t day = floor_div(seconds, kSecondsPerDay);
  const std::int64_t tod = seconds - day * kSecondsPerDay;
  const chr::year_month_day ymd = ymd_of_day(day);
  return {static_cast<int>(ymd.year()),      static_cast<unsigned>(ymd.month()),   static_cast<unsigned>(ymd.day()),
          static_cast<unsigned>(tod / 3600), static_cast<unsigned>(tod / 60 % 60), static_cast<unsigned>(tod % 60)};
}

// Four digits for the years 0 to 9999; a sign and at least four digits outside them.
void append_year(std::string& out, int year) {
  if (year >= 0 && year <= 9999) {
    const auto y = static_cast<unsigned>(year);
    const char digits[] = {static_cast<char>('0' + y / 1000), static_cast<char>('0' + y / 100 % 10),
                           static_cast<char>('0' + y / 10 % 10), static_cast<char>('0' + y % 10)};
    out.append(digits, sizeof digits);
    return;
  }
  char buf[16];
  // The year -5 becomes "-0005" and 12345 becomes "+12345".
  std::snprintf(buf, sizeof buf, "%c%04d", year < 0 ? '-' : '+', year < 0 ? -year : year);
  out.append(buf);
}

void append_two(std::string& out, unsigned value) {
  // Writes exactly two characters; the values passed here are below 100.
  out.push_back(static_cast<char>('0' + value / 10 % 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

// The date, then when `with_time` the separator and the time, in the compact or the dashed form.
std::string format_fields(std::int64_t seconds, bool with_time, bool dashed, bool utc = false) {
  // For 86401 seconds, the dashed form with time is "1970-01-02T00:00:01" and the compact one is
  // "19700102T000001". Nanoseconds are never written.
  const Fields f = fields_of(seconds);
  std::string out;
  out.reserve(24);
  append_year(out, f.year);
  if (dashed) out.push_back('-');
  append_two(out, f.month);
  if (dashed) out.push_back('-');
  append_two(out, f.day);
  if (with_time) {
    out.push_back('T');
    append_two(out, f.hour);
    if (dashed) out.push_back(':');
    append_two(out, f.minute);
    if (dashed) out.push_back(':');
    append_two(out, f.second);
  }
  if (utc) out.push_back('Z');
  return out;
}

}  // namespace

// --- Instant ---------------------------------------------------------------------------------

Instant Instant::from_time_point(chr::system_clock::time_point at) {
  // Flooring to whole seconds keeps nanos within 0 to 999,999,999 before 1970. Half a second
  // before the epoch gives seconds -1 and nanos 500,000,000.
  const auto whole = chr::floor<chr::seconds>(at);
  const auto fraction = chr::duration_cast<chr::nanoseconds>(at - whole);
  return {whole.time_since_epoch().count(), static_cast<std::uint32_t>(fraction.count())};
}

Instant Instant::from_sys_seconds(chr::sys_seconds at, std::uint32_t nanos) {
  // Nanoseconds out of range are capped at 999,999,999, not carried into the seconds.
  return {at.time_since_epoch().count(), std::min(nanos, kNanosPerSecond - 1)};
}

Instant add_seconds(Instant at, std::int64_t seconds) {
  std::int64_t sum;
  // The GCC/Clang builtin reports signed overflow; the result then saturates at the largest or
  // smallest Instant in the direction of the shift.
  if (__builtin_add_overflow(at.seconds, seconds, &sum)) {
    return seconds > 0 ? Instant{std::numeric_limits<std::int64_t>::max(), kNanosPerSecond - 1}
                       : Instant{std::numeric_limits<std::int64_t>::min(), 0};
  }
  return {sum, at.nanos};
}

// --- DateValue -------------------------------------------------------------------------------

DateValue DateValue::whole_day(chr::local_days day) {
  DateValue v;
  v.kind_ = Date;
  // Stored as the seconds of midnight on the clamped day.
  v.seconds_ = clamp_day(day.time_since_epoch().count()) * kSecondsPerDay;
  return v;
}

DateValue DateValue::whole_day(chr::year_month_day day) { return whole_day(chr::local_days{day}); }

DateValue DateValue::floating(chr::local_seconds wall_clock, std::uint32_t nanos) {
  DateValue v;
  v.kind_ = Floating;
  v.seconds_ = clamp_second(wall_clock.time_since_epoch().count());
  v.nanos_ = std::min(nanos, kNanosPerSecond - 1);
  return v;
}

DateValue DateValue::utc(Instant at) {
  DateValue v;
  v.kind_ = Utc;
  v.seconds_ = clamp_second(at.seconds);
  v.nanos_ = std::min(at.nanos, kNanosPerSecond - 1);
  return v;
}

// The calendar date of the stored seconds. For a UTC value that is the UTC date; local_date gives
// the local one.
chr::year_month_day DateValue::ymd() const { return ymd_of_day(floor_div(seconds_, kSecondsPerDay)); }

// --- iCalendar properties --------------------------------------------------------------------

std::optional<DateValue> parse_date_property(const Property& property) {
  const std::string_view value = trim(property.value);

  // Parameter names match case-insensitively, and only the first parameter with a given name
  // counts.
  const auto first_param = [&property](std::string_view name) -> const Param* {
    for (const Param& p : property.params) {
      if (ascii_iequals(p.name, name)) return &p;
    }
    return nullptr;
  };

  const Param* kind = first_param("VALUE");
  // An explicit VALUE=DATE takes precedence over the shape of the value.
  if (kind && !kind->values.empty() && ascii_iequals(kind->values[0], "DATE")) {
    // Only the first eight characters count; a time after them is ignored.
    const auto day = read_compact_date(value.substr(0, std::min<std::size_t>(8, value.size())));
    if (!day) return std::nullopt;
    return DateValue::whole_day(chr::local_days{chr::days{*day}});
  }
  // An eight-character value is read as a date. If all its characters are digits but it is not a
  // valid date, it is refused rather than tried as a date-time.
  if (value.size() == 8) {
    if (const auto day = read_compact_date(value)) return DateValue::whole_day(chr::local_days{chr::days{*day}});
    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  }
  // A trailing Z in either case marks UTC; the rest must be the 15-character compact form.
  if (!value.empty() && (value.back() == 'Z' || value.back() == 'z')) {
    const auto at = read_compact_date_time(value.substr(0, value.size() - 1));
    if (!at) return std::nullopt;
    return DateValue::utc(Instant{*at, 0});
  }
  // Without Z the value is a wall-clock time, and a TZID that resolves turns it into a UTC value.
  const auto wall = read_compact_date_time(value);
  if (!wall) return std::nullopt;
  const DateValue floating = DateValue::floating(chr::local_seconds{chr::seconds{*wall}});

  const Param* tzid = first_param("TZID");
  if (!tzid || tzid->values.empty()) return floating;
  const date::time_zone* zone = zone_for_tzid(tzid->values[0]);
  // An unknown zone keeps the time floating instead of failing.
  if (!zone) return floating;
  const auto at = wall_to_utc(zone, *wall);
  if (!at) return floating;  // a time the zone skips keeps its wall-clock reading
  return DateValue::utc(Instant{*at, 0});
}

Property date_property(std::string_view name, const DateValue& value) {
  Property p;
  p.name = std::string(name);
  // Date values are written "YYYYMMDD" with VALUE=DATE, floating ones in the compact form with no
  // zone, and UTC ones with a trailing Z. A TZID is never written, and nanoseconds are dropped.
  switch (value.kind()) {
    case DateValue::Date:
      p.value = format_fields(value.seconds(), false, false);
      p.params.push_back(Param{"VALUE", {"DATE"}});
      break;
    case DateValue::Floating:
      p.value = format_fields(value.seconds(), true, false);
      break;
    case DateValue::Utc:
      p.value = format_fields(value.seconds(), true, false, true);
      break;
  }
  return p;
}

// --- ISO texts -------------------------------------------------------------------------------

std::string date_to_iso(const DateValue& value) {
  // Writes the dashed forms: "YYYY-MM-DD", "YYYY-MM-DDTHH:MM:SS", and the latter with Z for UTC.
  // Nanoseconds are dropped.
  switch (value.kind()) {
    case DateValue::Date:
      return format_fields(value.seconds(), false, true);
    case DateValue::Floating:
      return format_fields(value.seconds(), true, true);
    case DateValue::Utc:
      break;
  }
  return format_fields(value.seconds(), true, true, true);
}

std::optional<DateValue> parse_iso_date(std::string_view text) {
  const std::string_view t = trim(text);
  // A text of ten characters is only tried as a date. If those characters take more than ten
  // bytes, or are not a valid date, the text is refused without trying the other forms.
  if (utf8_length(t) == 10) {
    if (t.size() != 10) return std::nullopt;
    const auto day = read_dashed_date(t);
    if (!day) return std::nullopt;
    return DateValue::whole_day(chr::local_days{chr::days{*day}});
  }
  // RFC 3339 text with a Z or an offset gives a UTC value; otherwise the 16- or 19-character form
  // with no zone gives a floating one.
  if (const auto at = parse_rfc3339(t)) return DateValue::utc(*at);
  if (const auto wall = read_dashed_date_time(t)) return DateValue::floating(chr::local_seconds{chr::seconds{*wall}});
  return std::nullopt;
}

// --- Instants and day arithmetic -------------------------------------------------------------

Instant date_to_utc(const DateValue& value) {
  // Date and floating values are read on the local zone, a Date as local midnight, and a skipped
  // local time is read as UTC.
  if (value.kind() == DateValue::Utc) return value.raw_instant();
  return Instant{local_wall_to_utc(value.seconds()), value.nanos()};
}

DateValue shift_days(const DateValue& value, std::int64_t days) {
  // Far beyond any day count the calendar can hold; keeps the sums below from overflowing.
  days = std::clamp<std::int64_t>(days, -2 * (kMaxDay - kMinDay), 2 * (kMaxDay - kMinDay));
  std::int64_t wall = value.seconds();
  const date::time_zone* zone = nullptr;
  // A UTC value is shifted on the local wall clock, so the local time of day survives a change of
  // the clocks. For example, 09:00 local on the day before clocks spring forward moves to 09:00
  // local the next day, 23 hours later.
  if (value.kind() == DateValue::Utc) {
    zone = local_zone();
    wall += offset_at(zone, wall);
  }
  const std::int64_t day = floor_div(wall, kSecondsPerDay);
  const std::int64_t time_of_day = wall - day * kSecondsPerDay;
  // The day number moves and the time of day is kept.
  const std::int64_t moved = clamp_day(day + days) * kSecondsPerDay + time_of_day;
  switch (value.kind()) {
    case DateValue::Date:
      return DateValue::whole_day(chr::local_days{chr::days{clamp_day(day + days)}});
    case DateValue::Floating:
      return DateValue::floating(chr::local_seconds{chr::seconds{moved}}, value.nanos());
    case DateValue::Utc:
      break;
  }
  // A moved time that the local zone skips is read as UTC.
  return DateValue::utc(Instant{wall_to_utc(zone, moved).value_or(moved), value.nanos()});
}

// Compact UTC form with Z, without nanoseconds; 86401 seconds gives "19700102T000001Z".
std::string utc_stamp(Instant at) { return format_fields(at.seconds, true, false) + "Z"; }

std::string utc_stamp(chr::system_clock::time_point at) { return utc_stamp(Instant::from_time_point(at)); }

chr::year_month_day local_date(const DateValue& value) {
  // A UTC value gets its date on the local clock; Date and floating values keep their own date.
  if (value.kind() == DateValue::Utc) return local_date(value.raw_instant());
  return value.ymd();
}

chr::local_seconds local_time(Instant at) {
  // Clamped again after the offset: at the ends of the range the local time would otherwise fall in
  // a year the calendar types cannot hold (32767-12-31T23:00Z is already 32768 east of UTC).
  const std::int64_t utc = clamp_second(at.seconds);
  return chr::local_seconds{chr::seconds{clamp_second(utc + offset_at(local_zone(), utc))}};
}

chr::year_month_day local_date(Instant at) {
  // The local wall-clock seconds, floored to whole days.
  return ymd_of_day(floor_div(local_time(at).time_since_epoch().count(), kSecondsPerDay));
}

// --- RFC 3339 --------------------------------------------------------------------------------

std::string format_rfc3339(Instant at) {
  std::string out = format_fields(at.seconds, true, true);
  if (at.nanos != 0) {
    char buf[16];
    // Writes the shortest exact fraction of 3, 6 or 9 digits: 500,000,000 gives ".500", 120,000
    // gives ".000120" and 1,500 gives ".000001500". The output is always UTC with Z.
    if (at.nanos % 1'000'000 == 0) {
      std::snprintf(buf, sizeof buf, ".%03u", at.nanos / 1'000'000);
    } else if (at.nanos % 1'000 == 0) {
      std::snprintf(buf, sizeof buf, ".%06u", at.nanos / 1'000);
    } else {
      std::snprintf(buf, sizeof buf, ".%09u", at.nanos);
    }
    out.append(buf);
  }
  out.push_back('Z');
  return out;
}

std::optional<Instant> parse_rfc3339(std::string_view s) {
  const auto day = read_dashed_date(s);
  // The shortest valid text, "YYYY-MM-DDTHH:MM:SSZ", has 20 characters.
  if (!day || s.size() < 20) return std::nullopt;
  const char sep = s[10];
  // The date and time may be separated by T, t or a space.
  if (sep != 'T' && sep != 't' && sep != ' ') return std::nullopt;
  int hh, mm, ss;
  if (!read_number(s, 11, 2, hh) || s[13] != ':' || !read_number(s, 14, 2, mm) || s[16] != ':' ||
      !read_number(s, 17, 2, ss)) {
    return std::nullopt;
  }
  const auto tod = seconds_of_day(hh, mm, ss);
  if (!tod) return std::nullopt;

  std::size_t pos = 19;
  std::uint32_t nanos = 0;
  // Any number of fraction digits is accepted, with at least one required; the scale reaches 0
  // after the ninth digit.
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    const std::size_t first = pos;
    std::uint32_t scale = kNanosPerSecond / 10;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      nanos += static_cast<std::uint32_t>(s[pos] - '0') * scale;  // digits past the ninth add 0
      scale /= 10;
      ++pos;
    }
    if (pos == first) return std::nullopt;
  }
  // A zone designator must follow.
  if (pos >= s.size()) return std::nullopt;

  std::int64_t offset = 0;
  if (s[pos] == 'Z' || s[pos] == 'z') {
    ++pos;
  } else if (s[pos] == '+' || s[pos] == '-') {
    int oh, om;
    // The offset must be ±HH:MM, with hours up to 23 and minutes up to 59.
    if (!read_number(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
        !read_number(s, pos + 4, 2, om) || oh > 23 || om > 59) {
      return std::nullopt;
    }
    offset = (s[pos] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
    pos += 6;
  } else {
    return std::nullopt;
  }
  // Trailing characters after the zone designator are refused.
  if (pos != s.size()) return std::nullopt;
  // The offset is subtracted, so "2000-01-01T01:00:00+01:00" is the same instant as
  // 2000-01-01T00:00:00Z.
  return Instant{*day * kSecondsPerDay + *tod - offset, nanos};
}

}  // namespace tasks_core
