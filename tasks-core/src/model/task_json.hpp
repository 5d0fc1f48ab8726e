// The task as a JSON value (nlohmann::ordered_json) for answers built as JSON trees, written through its field list.
#pragma once

#include <nlohmann/json.hpp>

#include "model/task.hpp"

namespace tasks_core {

// Writes the task as one JSON object with its 22 keys in fixed order, nulls included: the same
// object as append_task_json (task_json_text.hpp) writes as text.
void task_to_json(const Task& task, nlohmann::ordered_json& out);
nlohmann::ordered_json task_to_json(const Task& task);
// A reminder as the task JSON carries it: {"offset":..,"related":..} or {"at":..}.
nlohmann::ordered_json reminder_to_json(const Reminder& reminder);
nlohmann::ordered_json json_custom(const Reminder& reminder);

}  // namespace tasks_core
