// The task's JSON object written straight into a text, for documents holding many tasks (the snapshot).
#pragma once

#include <string>

#include "model/task.hpp"

namespace tasks_core {

// Appends the same bytes as the compact dump of task_to_json(task): the 22 keys in their order,
// nulls included.
void append_task_json(std::string& out, const Task& task);

}  // namespace tasks_core
