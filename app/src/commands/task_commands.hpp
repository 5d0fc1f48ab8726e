// The task commands: create, edit, move, delete and restore tasks, settle conflicts, read history.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/command_context.hpp"
#include "commands/task_results.hpp"
#include "model/task_patch.hpp"
#include "store/changes.hpp"
#include "store/conflicts.hpp"
#include "store/history.hpp"

namespace quorvel::commands {

Answer<TaskResult> create_task(const CommandContext& context, const std::string& list_id,
                               const tasks_core::NewTask& task);
Answer<TaskResult> update_task(const CommandContext& context, const std::string& id,
                               const tasks_core::TaskPatch& patch);
Answer<tasks_core::ChangesText> update_tasks(const CommandContext& context,
                                             const std::vector<tasks_core::TaskUpdate>& updates);
Answer<tasks_core::ChangesText> move_task(const CommandContext& context, const std::string& id,
                                          const std::string& list_id);
Answer<DeleteResult> delete_tasks(const CommandContext& context, const std::vector<std::string>& ids);
Answer<tasks_core::ChangesText> undo_delete(const CommandContext& context, const std::uint64_t& token);
Answer<tasks_core::ChangesText> resolve_conflict(const CommandContext& context, const std::string& id,
                                                 const tasks_core::Resolution& resolution);
Answer<std::vector<tasks_core::HistoryEntry>> task_history(const CommandContext& context, const std::string& id);

}  // namespace quorvel::commands
