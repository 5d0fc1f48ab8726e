#include "commands/task_results.hpp"

#include "json/json_strict.hpp"
#include "model/model_json.hpp"

namespace quorvel {

std::string task_result_json(const TaskResult& result) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  tasks_core::task_to_json(result.task, out["task"]);
  out["revision"] = result.revision;
  out["advancedTo"] = result.advanced_to ? nlohmann::ordered_json(*result.advanced_to) : nlohmann::ordered_json();
  return tasks_core::to_json_text(out);
}

std::string delete_result_json(const DeleteResult& result) {
  // The changes' own writer keeps their key order; the token goes in front of them.
  return "{\"token\":" + std::to_string(result.token) + ",\"changes\":" + result.changes + "}";
}

}  // namespace quorvel
