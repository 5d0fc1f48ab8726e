// The task's JSON object written straight into a text, for documents holding many tasks (the snapshot).
#pragma once

#include <string>

#include "model/task.hpp"

namespace tasks_core {

// Appends the task's JSON object: the 22 keys of its field list in their order, nulls included.
void append_task_json(std::string& out, const Task& task);

// A reminder's object: {"offset":..,"related":..} or {"at":..}.
void append_json_custom(std::string& out, const Reminder& reminder);

}  // namespace tasks_core
