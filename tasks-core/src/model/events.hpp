// Calendar events for the calendar view: the CalEvent record with its JSON keys, and reading the VEVENTs of a fetched object.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "dates/dates.hpp"
#include "ical/ical.hpp"
#include "json/json_fields.hpp"

namespace tasks_core {

// One event (or one occurrence of a recurring event) as the calendar view shows it.
struct CalEvent {
  std::string id;                       // the object's href, or href "#" RECURRENCE-ID for an occurrence
  std::string calendar_id;              // the calendar collection's id (href), as the caller gave it
  std::string title;                    // SUMMARY unescaped, or "Busy"
  std::string start;                    // "%Y-%m-%d" for an all-day event, else "%Y-%m-%dT%H:%M:%SZ" in UTC
  std::string end;                      // in the same form as start
  bool all_day = false;                 // DTSTART is a whole day
  std::optional<std::string> location;  // LOCATION unescaped; none when missing or blank
  std::optional<std::string> color;     // the calendar's colour, as the caller gave it

  bool operator==(const CalEvent&) const = default;
};

// The JSON object of an event (the cache file, the calendar view's answer): the first six keys
// required, location and color written as null when absent and allowed to be missing.
constexpr auto field_list(const CalEvent*) {
  using enum FieldUse;
  return fields("CalEvent", Field{"id", &CalEvent::id, required}, Field{"calendarId", &CalEvent::calendar_id, required},
                Field{"title", &CalEvent::title, required}, Field{"start", &CalEvent::start, required},
                Field{"end", &CalEvent::end, required}, Field{"allDay", &CalEvent::all_day, required},
                Field{"location", &CalEvent::location}, Field{"color", &CalEvent::color});
}

// The events of one fetched calendar object (the root component, normally VCALENDAR) that overlap
// the range [from, to), in the order of its VEVENTs. Only VEVENTs directly below the root that have
// at least one property are read; cancelled ones and ones without a readable DTSTART are passed
// over. Recurring events come already expanded by the server: each occurrence is its own VEVENT
// with a RECURRENCE-ID. Never fails.
std::vector<CalEvent> events_from_objects(const Component& root, std::string_view href, std::string_view calendar_id,
                                          const std::optional<std::string>& color, Instant from, Instant to);

}  // namespace tasks_core
