/*
 * Turns a due reminder into a JSON value through its record field list.
 */
#include "reminders/due_reminders_json.hpp"

#include "json/json_record_tree.hpp"

namespace tasks_core {

JsonValue due_reminder_to_json(const DueReminder& reminder) { return record_to_json(reminder); }

}  // namespace tasks_core
