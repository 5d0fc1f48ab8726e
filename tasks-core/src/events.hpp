// Calendar events shown beside the tasks in the calendar view.
#pragma once

#include <optional>
#include <string>

namespace tasks_core {

// One event occurrence, in the order of its JSON keys.
struct CalEvent {
  std::string id;           // the object's href, or href "#" RECURRENCE-ID for an occurrence
  std::string calendar_id;  // the calendar collection's id (href)
  std::string title;
  std::string start;  // "%Y-%m-%d" for an all-day event, else UTC "%Y-%m-%dT%H:%M:%SZ"
  std::string end;    // in the same form as start
  bool all_day = false;
  std::optional<std::string> location;
  std::optional<std::string> color;
};

}  // namespace tasks_core
