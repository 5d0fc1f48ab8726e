/*
 * Converts a CalEvent to and from a JSON value through its field list.
 */
#include "model/events_json.hpp"

#include "json/json_record_tree.hpp"

namespace tasks_core {

JsonValue cal_event_to_json(const CalEvent& event) { return record_to_json(event); }

Result<CalEvent> cal_event_from_json(const JsonValue& value) { return record_from_json<CalEvent>(value); }

}  // namespace tasks_core
