#include "commands/task_commands.hpp"

namespace quorvel::commands {

CommandAnswer create_task(const CommandContext&, const std::string&, const tasks_core::NewTask&) {
  return not_available_yet("create_task");
}

CommandAnswer update_task(const CommandContext&, const std::string&, const tasks_core::TaskPatch&) {
  return not_available_yet("update_task");
}

CommandAnswer update_tasks(const CommandContext&, const std::vector<tasks_core::TaskUpdate>&) {
  return not_available_yet("update_tasks");
}

CommandAnswer move_task(const CommandContext&, const std::string&, const std::string&) {
  return not_available_yet("move_task");
}

CommandAnswer delete_tasks(const CommandContext&, const std::vector<std::string>&) {
  return not_available_yet("delete_tasks");
}

CommandAnswer undo_delete(const CommandContext&, const std::uint64_t&) { return not_available_yet("undo_delete"); }

CommandAnswer resolve_conflict(const CommandContext&, const std::string&, const tasks_core::Resolution&) {
  return not_available_yet("resolve_conflict");
}

CommandAnswer task_history(const CommandContext&, const std::string&) { return not_available_yet("task_history"); }

}  // namespace quorvel::commands
