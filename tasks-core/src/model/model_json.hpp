// The model's records as JSON values (JsonValue, an ordered nlohmann::json) for answers built as JSON trees: tasks, reminders and calendar events, through their field lists.
#pragma once

#include "base/result.hpp"
#include "json/json_strict.hpp"
#include "model/events.hpp"
#include "model/task.hpp"

namespace tasks_core {

// Writes the task as one JSON object with its 22 keys in fixed order, nulls included: the same
// object as append_task_json (task_json_text.hpp) writes as text.
void task_to_json(const Task& task, JsonValue& out);
JsonValue task_to_json(const Task& task);
// A reminder as the task JSON carries it: {"offset":..,"related":..} or {"at":..}.
JsonValue reminder_to_json(const Reminder& reminder);
JsonValue json_custom(const Reminder& reminder);

// The object with exactly the keys id, calendarId, title, start, end, allDay, location and color in
// this order; location and color are null when absent.
JsonValue cal_event_to_json(const CalEvent& event);
// Reads that object back: the first six keys are required, location and color may be missing or
// null. Unknown keys are skipped. Errors are CoreError::Invalid naming the key.
Result<CalEvent> cal_event_from_json(const JsonValue& value);

}  // namespace tasks_core
