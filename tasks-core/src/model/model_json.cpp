/*
 * Converts tasks, reminders and calendar events into JSON values through their field lists, and
 * reads calendar events back. A reminder becomes the object of whichever kind its variant holds,
 * relative or absolute.
 */
#include "model/model_json.hpp"

#include "json/json_record_tree.hpp"

namespace tasks_core {

JsonValue reminder_to_json(const Reminder& reminder) {
  return std::visit([](const auto& kind) { return record_to_json(kind); }, reminder.value);
}

JsonValue json_custom(const Reminder& reminder) { return reminder_to_json(reminder); }

void task_to_json(const Task& task, JsonValue& out) { out = record_to_json(task); }

JsonValue task_to_json(const Task& task) { return record_to_json(task); }

JsonValue cal_event_to_json(const CalEvent& event) { return record_to_json(event); }

Result<CalEvent> cal_event_from_json(const JsonValue& value) { return record_from_json<CalEvent>(value); }

}  // namespace tasks_core
