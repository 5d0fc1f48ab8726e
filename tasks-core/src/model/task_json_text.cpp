/*
 * Appends task and reminder JSON text through append_record_json; a reminder's variant is visited
 * so that only the object of the kind it holds is written.
 */
#include "model/task_json_text.hpp"

#include "json/json_record_text.hpp"

namespace tasks_core {

void append_json_custom(std::string& out, const Reminder& reminder) {
  std::visit([&](const auto& kind) { append_record_json(out, kind); }, reminder.value);
}

void append_task_json(std::string& out, const Task& task) { append_record_json(out, task); }

}  // namespace tasks_core
