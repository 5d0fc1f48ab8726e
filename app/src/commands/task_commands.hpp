// The task commands: create, edit, move, delete and restore tasks, settle conflicts, read history.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/command_context.hpp"
#include "model/task_patch.hpp"
#include "store/conflicts.hpp"

namespace quorvel::commands {

CommandAnswer create_task(const CommandContext& context, const std::string& list_id, const tasks_core::NewTask& task);
CommandAnswer update_task(const CommandContext& context, const std::string& id, const tasks_core::TaskPatch& patch);
CommandAnswer update_tasks(const CommandContext& context, const std::vector<tasks_core::TaskUpdate>& updates);
CommandAnswer move_task(const CommandContext& context, const std::string& id, const std::string& list_id);
CommandAnswer delete_tasks(const CommandContext& context, const std::vector<std::string>& ids);
CommandAnswer undo_delete(const CommandContext& context, const std::uint64_t& token);
CommandAnswer resolve_conflict(const CommandContext& context, const std::string& id,
                               const tasks_core::Resolution& resolution);
CommandAnswer task_history(const CommandContext& context, const std::string& id);

}  // namespace quorvel::commands
