/*
 * Builds nlohmann::ordered_json trees for tasks and reminders by handing each to record_to_json; a
 * reminder's variant is first unwrapped with std::visit, so the object of the kind it holds is
 * written.
 */
#include "model/task_json.hpp"

#include "json/json_record_tree.hpp"

namespace tasks_core {

nlohmann::ordered_json reminder_to_json(const Reminder& reminder) {
  return std::visit([](const auto& kind) { return record_to_json(kind); }, reminder.value);
}

// Gives the same object as reminder_to_json.
nlohmann::ordered_json json_custom(const Reminder& reminder) { return reminder_to_json(reminder); }

void task_to_json(const Task& task, nlohmann::ordered_json& out) { out = record_to_json(task); }

nlohmann::ordered_json task_to_json(const Task& task) { return record_to_json(task); }

}  // namespace tasks_core
