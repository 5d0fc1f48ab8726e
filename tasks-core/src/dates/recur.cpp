// Reading rule texts, and the COUNT and FROM=COMPLETION edits of a rule text.
#include "dates/recur.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "text/text.hpp"

namespace tasks_core {

namespace {

// Splits at every occurrence of `sep`; an empty text gives one empty part.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    // A separator at the very end yields a trailing empty part, so "a;b;" gives "a", "b" and "".
    // The parts are views into `text`, so the text must outlive them.
    const std::size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

bool all_digits(std::string_view s) {
  // An empty text is not a number, so a lone sign or an empty list item makes the parsers below
  // fail.
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// An unsigned 32-bit decimal number: digits with one optional leading "+".
std::optional<std::uint32_t> parse_u32(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (!all_digits(s)) return std::nullopt;
  std::uint32_t value = 0;
  // Only digits remain at this point, so from_chars fails here only on overflow: "4294967296"
  // gives result_out_of_range and so nothing.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// A signed 32-bit decimal number: one optional sign, then digits only.
std::optional<std::int32_t> parse_i32(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (!all_digits(s)) return std::nullopt;
  std::int64_t value = 0;
  for (char c : s) {
    value = value * 10 + (c - '0');
    // The loop stops once the magnitude passes 2147483648, the size of the int32 minimum, so a
    // long run of digits cannot overflow the 64-bit accumulator. The exact range is checked after
    // the sign is applied.
    if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  // For example, "-2147483648" gets through the loop and becomes the int32 minimum, while
  // "2147483648" fails here.
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::string_view strip_plus_signs(std::string_view s) {
  while (!s.empty() && s.front() == '+') s.remove_prefix(1);
  return s;
}

std::optional<std::uint8_t> weekday_code(std::string_view code) {
  static constexpr std::array<std::string_view, 7> kCodes{"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
  // The index is the weekday number that ByDay::weekday holds, Monday = 0 to Sunday = 6. The match
  // is case-sensitive, and parse_rrule upper-cases values before they get here.
  for (std::size_t i = 0; i < kCodes.size(); ++i) {
    if (code == kCodes[i]) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

// Adds the BYDAY items of one part; false when an item is unreadable.
bool read_by_day(std::string_view value, std::vector<ByDay>& out) {
  for (std::string_view item : split(value, ',')) {
    item = trim(item);
    if (utf8_length(item) < 2) return false;
    // The weekday is the item's last two bytes and the rest is the ordinal: "-1FR" gives ordinal
    // -1 and weekday 4, and "2MO" gives 2 and 0.
    const auto weekday = weekday_code(item.substr(item.size() - 2));
    if (!weekday) return false;
    const std::string_view rest = strip_plus_signs(item.substr(0, item.size() - 2));
    std::int32_t ordinal = 0;
    if (!rest.empty()) {
      const auto n = parse_i32(rest);
      // An explicit 0 is refused, while a bare code keeps ordinal 0, which stands for every such
      // weekday.
      if (!n || *n == 0 || *n < -53 || *n > 53) return false;
      ordinal = *n;
    }
    out.push_back(ByDay{ordinal, *weekday});
  }
  return true;
}

// A list of numbers whose absolute value lies in [1, limit] (only positive ones when !signed_ok).
std::optional<std::vector<std::int32_t>> read_number_list(std::string_view value, std::int32_t limit, bool signed_ok) {
  std::vector<std::int32_t> out;
  for (std::string_view item : split(value, ',')) {
    const auto n = parse_i32(strip_plus_signs(trim(item)));
    if (!n) return std::nullopt;
    // With limit 12 and unsigned lists (BYMONTH), "-1" and "13" are refused. With BYMONTHDAY,
    // "-31" and "31" pass, and 0 fails in every list.
    const bool in_range = (*n >= 1 && *n <= limit) || (signed_ok && *n <= -1 && *n >= -limit);
    if (!in_range) return std::nullopt;
    out.push_back(*n);
  }
  return out;
}

// The text before a part's first "=", trimmed; nothing when the part has no "=".
std::optional<std::string_view> part_key(std::string_view part) {
  const std::size_t eq = part.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return trim(part.substr(0, eq));
}

}  // namespace

std::optional<RecurrenceRule> parse_rrule(std::string_view text) {
  std::string_view rest = trim(text);
  while (rest.starts_with("RRULE:")) rest.remove_prefix(6);

  RecurrenceRule rule;
  bool has_freq = false;
  for (std::string_view part : split(rest, ';')) {
    const std::size_t eq = part.find('=');
    // A part without '=' is skipped, which also covers the empty parts of ";;" or of a trailing
    // ';'.
    if (eq == std::string_view::npos) continue;
    const std::string key = ascii_upper(trim(part.substr(0, eq)));
    const std::string value = ascii_upper(trim(part.substr(eq + 1)));
    if (key.empty()) return std::nullopt;

    // A key given twice keeps its last value, except BYDAY, whose items accumulate across parts.
    if (key == "FREQ") {
      if (value == "DAILY") {
        rule.freq = Frequency::Daily;
      } else if (value == "WEEKLY") {
        rule.freq = Frequency::Weekly;
      } else if (value == "MONTHLY") {
        rule.freq = Frequency::Monthly;
      } else if (value == "YEARLY") {
        rule.freq = Frequency::Yearly;
      } else {
        return std::nullopt;
      }
      has_freq = true;
    } else if (key == "INTERVAL" || key == "COUNT") {
      const auto n = parse_u32(value);
      // Zero is refused for both keys, so interval stays at least 1.
      if (!n || *n == 0) return std::nullopt;
      if (key == "INTERVAL") {
        rule.interval = *n;
      } else {
        rule.count = *n;
      }
    } else if (key == "UNTIL") {
      // The value is read as a date property without parameters, so eight digits give a whole day,
      // a trailing Z a UTC time, and otherwise a floating time.
      auto until = parse_date_property(Property{"UNTIL", {}, value});
      if (!until) return std::nullopt;
      rule.until = *until;
    } else if (key == "BYDAY") {
      if (!read_by_day(value, rule.by_day)) return std::nullopt;
    } else if (key == "BYMONTHDAY" || key == "BYMONTH" || key == "BYSETPOS") {
      const std::int32_t limit = key == "BYMONTHDAY" ? 31 : key == "BYMONTH" ? 12 : 366;
      auto list = read_number_list(value, limit, key != "BYMONTH");
      if (!list) return std::nullopt;
      (key == "BYMONTHDAY" ? rule.by_month_day : key == "BYMONTH" ? rule.by_month : rule.by_set_pos) = std::move(*list);
    } else if (key == "WKST") {
      // Accepted and ignored: weeks start on Monday.
    } else if (key == "FROM") {
      if (value != "COMPLETION") return std::nullopt;
      rule.from_completion = true;
    } else {
      return std::nullopt;
    }
  }

  if (!has_freq) return std::nullopt;
  const bool has_ordinal =
      std::any_of(rule.by_day.begin(), rule.by_day.end(), [](const ByDay& d) { return d.ordinal != 0; });
  // DAILY and WEEKLY refuse BYDAY ordinals and BYSETPOS, WEEKLY also refuses BYMONTHDAY, and a
  // YEARLY BYDAY needs BYMONTH.
  if ((rule.freq == Frequency::Daily || rule.freq == Frequency::Weekly) && (has_ordinal || !rule.by_set_pos.empty())) {
    return std::nullopt;
  }
  if (rule.freq == Frequency::Weekly && !rule.by_month_day.empty()) return std::nullopt;
  if (rule.freq == Frequency::Yearly && !rule.by_day.empty() && rule.by_month.empty()) return std::nullopt;
  return rule;
}

std::string rewrite_count(std::string_view text, std::uint32_t count) {
  std::string out;
  bool first = true;
  for (std::string_view part : split(text, ';')) {
    if (!first) out.push_back(';');
    first = false;
    const auto key = part_key(part);
    // The key matches without regard to case and keeps its spelling, so "FREQ=DAILY;count=5" with
    // 4 becomes "FREQ=DAILY;count=4". Every other part, empty ones included, is written back with
    // its separator.
    if (key && ascii_iequals(*key, "COUNT")) {
      out.append(*key);
      out.push_back('=');
      out.append(std::to_string(count));
    } else {
      out.append(part);
    }
  }
  return out;
}

SplitRule split_from_completion(std::string_view text) {
  SplitRule result;
  bool first = true;
  for (std::string_view part : split(text, ';')) {
    const std::string_view trimmed = trim(part);
    // The whole trimmed part must match, ignoring case, so "FROM = COMPLETION", with blanks around
    // '=', is kept as an ordinary rule part.
    if (ascii_iequals(trimmed, "FROM=COMPLETION")) {
      result.from_completion = true;
      continue;
    }
    if (trimmed.empty()) continue;
    // Separators go only between kept parts, so "FREQ=DAILY;;FROM=COMPLETION;" gives "FREQ=DAILY"
    // with from_completion set.
    if (!first) result.rule.push_back(';');
    first = false;
    result.rule.append(part);
  }
  return result;
}

}  // namespace tasks_core
