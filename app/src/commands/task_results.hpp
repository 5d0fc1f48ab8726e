// The answers of the task commands that are not plain changes: TaskResult and DeleteResult, and their JSON texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/task.hpp"

namespace quorvel {

// What create_task and update_task answer.
struct TaskResult {
  tasks_core::Task task;                   // after the change
  std::uint64_t revision = 0;              // the store's revision right after the change
  std::optional<std::string> advanced_to;  // the next due text of a completed repeating task
};

// What delete_tasks answers.
struct DeleteResult {
  std::uint64_t token = 0;  // undoes this deletion
  std::string changes;      // the Changes JSON text since the command began
};

// {"task", "revision", "advancedTo"} in this order; advancedTo null when there is none.
std::string task_result_json(const TaskResult& result);

// {"token", "changes"} in this order.
std::string delete_result_json(const DeleteResult& result);

}  // namespace quorvel
