// Generator of realistic to-do calendar objects for the benchmarks: the same text on every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::bench {

// One generated calendar object: a VCALENDAR holding one VTODO (and a VTIMEZONE when its dates
// name a zone), as a CalDAV server stores it, with the UID that names it.
struct CalendarObject {
  std::string uid;
  std::string ics;
};

// `count` calendar objects drawn from `seed`: summaries and categories in several scripts,
// descriptions long enough to fold (with escaped line breaks, commas and semicolons), due and start
// dates in UTC, floating, as whole days or in a named zone, alarms, repeat rules, completed tasks,
// priorities, parent links to earlier tasks and sort orders. Lines are folded at 75 octets
// without splitting a UTF-8 sequence and end in CRLF, so the codec writes each object back byte
// for byte.
std::vector<CalendarObject> generate_objects(std::size_t count, std::uint64_t seed = 20250301);

// `count` simple calendar objects, as the test server's seeding writes them (a summary; some with
// a due day, a priority, a short description, categories; every fifth completed): about 300
// octets each, against about 800 for generate_objects.
std::vector<CalendarObject> generate_simple_objects(std::size_t count);

// The to-dos of the given objects in one VCALENDAR (the zone definitions written once).
std::string join_calendar(const std::vector<CalendarObject>& objects);

// Total size in octets of the objects' texts.
std::size_t total_bytes(const std::vector<CalendarObject>& objects);

}  // namespace quorvel::bench
