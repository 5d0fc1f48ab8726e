// A calendar event as a JSON value (JsonValue), written and read through its field list.
#pragma once

#include "base/result.hpp"
#include "json/json_strict.hpp"
#include "model/events.hpp"

namespace tasks_core {

// The object with exactly the keys id, calendarId, title, start, end, allDay, location and color in
// this order; location and color are null when absent.
JsonValue cal_event_to_json(const CalEvent& event);
// Reads that object back: the first six keys are required, location and color may be missing or
// null. Unknown keys are skipped. Errors are CoreError::Invalid naming the key.
Result<CalEvent> cal_event_from_json(const JsonValue& value);

}  // namespace tasks_core
