// The answers of the task commands that are not plain changes: TaskResult and DeleteResult.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "json/json_fields.hpp"
#include "json/json_record_text.hpp"
#include "model/task.hpp"
#include "model/task_json_text.hpp"
#include "store/changes.hpp"

namespace quorvel {

// What create_task and update_task answer.
struct TaskResult {
  tasks_core::Task task;                   // after the change
  std::uint64_t revision = 0;              // the store's revision right after the change
  std::optional<std::string> advanced_to;  // the next due text of a completed repeating task
};

constexpr auto field_list(const TaskResult*) {
  using enum tasks_core::FieldUse;
  using tasks_core::Field;
  return tasks_core::fields("TaskResult", Field{"task", &TaskResult::task, required},
                            Field{"revision", &TaskResult::revision, required},
                            Field{"advancedTo", &TaskResult::advanced_to});
}

// What delete_tasks answers.
struct DeleteResult {
  std::uint64_t token = 0;                              // undoes this deletion
  tasks_core::RecordText<tasks_core::Changes> changes;  // since the command began
};

constexpr auto field_list(const DeleteResult*) {
  using enum tasks_core::FieldUse;
  using tasks_core::Field;
  return tasks_core::fields("DeleteResult", Field{"token", &DeleteResult::token, required},
                            Field{"changes", &DeleteResult::changes, required});
}

}  // namespace quorvel
