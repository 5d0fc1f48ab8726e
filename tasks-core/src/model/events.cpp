#include "model/events.hpp"

#include "text/text.hpp"

namespace tasks_core {

namespace {

constexpr std::string_view kUntitledEvent = "Busy";
constexpr std::int64_t kMinutesPerDay = 1440;

std::optional<DateValue> date_of(const Component& event, std::string_view name) {
  const Property* p = find_property(event, name);
  if (!p) return std::nullopt;
  return parse_date_property(*p);
}

// The unescaped value of the first property of that name when it holds more than white space.
std::optional<std::string> text_of(const Component& event, std::string_view name) {
  const Property* p = find_property(event, name);
  if (!p) return std::nullopt;
  std::string text = unescape_text(p->value);
  if (trim(text).empty()) return std::nullopt;
  return text;
}

// The end as given by DTEND, else by DURATION, else the default: the next day for an all-day
// event, the start itself for a timed one.
DateValue end_of(const Component& event, const DateValue& start, bool all_day) {
  if (std::optional<DateValue> end = date_of(event, "DTEND")) return *end;
  if (const Property* p = find_property(event, "DURATION")) {
    if (std::optional<std::uint32_t> minutes = duration_minutes(p->value)) {
      if (all_day) return shift_days(start, static_cast<std::int64_t>(*minutes) / kMinutesPerDay);
      return DateValue::utc(add_seconds(date_to_utc(start), static_cast<std::int64_t>(*minutes) * 60));
    }
  }
  if (all_day) return shift_days(start, 1);
  return start;
}

std::string utc_text(const DateValue& value) { return date_to_iso(DateValue::utc(date_to_utc(value))); }
std::string day_text(const DateValue& value) { return date_to_iso(DateValue::whole_day(local_date(value))); }

// Whether [start, end) meets [from, to); an event without length counts when its start lies in the range.
bool overlaps(Instant start, Instant end, Instant from, Instant to) {
  if (start < end) return start < to && end > from;
  return start >= from && start < to;
}

std::optional<CalEvent> event_of(const Component& event, std::string_view href, std::string_view calendar_id,
                                 const std::optional<std::string>& color, Instant from, Instant to) {
  if (const Property* status = find_property(event, "STATUS");
      status && ascii_iequals(unescape_text(status->value), "CANCELLED")) {
    return std::nullopt;
  }
  const std::optional<DateValue> start = date_of(event, "DTSTART");
  if (!start) return std::nullopt;
  const bool all_day = start->kind() == DateValue::Date;
  const DateValue end = end_of(event, *start, all_day);

  CalEvent out;
  out.id = std::string(href);
  if (const Property* rid = find_property(event, "RECURRENCE-ID")) {
    std::string_view value = trim(rid->value);
    if (!value.empty()) {
      out.id += '#';
      out.id += value;
    }
  }
  out.calendar_id = std::string(calendar_id);
  out.title = text_of(event, "SUMMARY").value_or(std::string(kUntitledEvent));
  out.start = all_day ? date_to_iso(*start) : utc_text(*start);
  out.end = all_day ? day_text(end) : utc_text(end);
  out.all_day = all_day;
  out.location = text_of(event, "LOCATION");
  out.color = color;

  // The overlap is judged on the texts as written, so that the view and the cache agree.
  const std::optional<DateValue> start_back = parse_iso_date(out.start);
  const std::optional<DateValue> end_back = parse_iso_date(out.end);
  if (!start_back || !end_back) return std::nullopt;
  if (!overlaps(date_to_utc(*start_back), date_to_utc(*end_back), from, to)) return std::nullopt;
  return out;
}

}  // namespace

std::vector<CalEvent> events_from_objects(const Component& root, std::string_view href, std::string_view calendar_id,
                                          const std::optional<std::string>& color, Instant from, Instant to) {
  std::vector<CalEvent> events;
  for (const Component& child : root.components) {
    if (!ascii_iequals(child.name, "VEVENT") || child.properties.empty()) continue;
    if (std::optional<CalEvent> event = event_of(child, href, calendar_id, color, from, to)) {
      events.push_back(std::move(*event));
    }
  }
  return events;
}

}  // namespace tasks_core
