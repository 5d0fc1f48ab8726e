// Writing task edits into a stored VTODO (including moving a repeating task on) and building new tasks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "dates/dates.hpp"
#include "ical/ical.hpp"
#include "model/task_requests.hpp"

namespace tasks_core {

// Writes a patch into a VTODO. `now` is the current time; nothing here reads the clock. The store
// stamps LAST-MODIFIED and DTSTAMP itself.
//
// Answers the ISO text of the new due date (or start date) when completing or cancelling moved a
// repeating task on to its next occurrence, and nothing otherwise. Fails with
//   CoreError::Model(ModelError::InvalidDate) for a date text that cannot be read,
//   CoreError::Invalid for a rule text holding control characters,
//   CoreError::Internal when a new alarm cannot get a UID (no random source),
//   CoreError::Invalid kNoNextDateMessage when completing a repeating task cannot find its next date,
//   CoreError::Invalid from check_line_lengths for a text too long for a task (over 1 MiB).
// On any failure the VTODO is left exactly as it was.
Result<std::optional<std::string>> apply_task_patch(Component& todo, const TaskPatch& patch, Instant now);

// The whole calendar object (iCalendar text) of a new task with the given UID. Fails as
// apply_task_patch does, and with CoreError::Invalid for a UID holding control characters.
Result<std::string> new_task_calendar(std::string_view uid, const NewTask& task, Instant now);

// Moves a repeating task on to its next occurrence when it is completed or cancelled: new dates,
// a lowered COUNT, shifted fixed-time alarms, no planned start or snooze, status needs-action.
// False (and nothing changed) when there is no rule, no date to count from or no next occurrence.
// Fails with CoreError::Invalid kNoNextDateMessage (nothing changed) when the search for the next
// date spent its allowance: the series may go on, so the task is not finished either.
Result<bool> advance_repeating_task(Component& todo, Instant now);

// Copies the old property's parameters after the new property's own, except VALUE, TZID and any
// parameter the new property already has with a value. Nothing happens without an old property.
void carry_params(Property& property, const Property* old);

}  // namespace tasks_core
