// The calendar events command: the events of the user's calendars in a time range, fetched with
// the server expanding recurrences, sorted, and kept in the store's event cache for the times the
// server cannot be asked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_context.hpp"
#include "model/events.hpp"

namespace quorvel::commands {

// The longest range the command fetches: 62 days.
inline constexpr std::int64_t kMaxEventRangeSeconds = 5'356'800;

inline constexpr std::string_view kInvalidRangeMessage = "invalid range";

// What get_events answers: the range's events, when they were fetched (none for a range never
// fetched), and why the server could not be asked (then the events are the cached ones).
struct EventsResult {
  std::vector<tasks_core::CalEvent> events;
  std::optional<std::string> fetched_at;
  std::optional<std::string> error;
};

constexpr auto field_list(const EventsResult*) {
  using enum tasks_core::FieldUse;
  using tasks_core::Field;
  return tasks_core::fields("EventsResult", Field{"events", &EventsResult::events, required},
                            Field{"fetchedAt", &EventsResult::fetched_at}, Field{"error", &EventsResult::error});
}

// All-day events first; then by start text, then by title, both in byte order. Stable: events equal
// in all three keep the order in which they were collected.
void sort_events(std::vector<tasks_core::CalEvent>& events);

Answer<EventsResult> get_events(const CommandContext& context, const std::string& from, const std::string& to);

}  // namespace quorvel::commands
