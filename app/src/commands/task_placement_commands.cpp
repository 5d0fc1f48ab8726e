// Bodies of the task commands that change where a task lives or whether it lives: move, delete, undo.
#include <utility>

#include "commands/store_change.hpp"
#include "commands/task_commands.hpp"
#include "commands/task_results.hpp"
#include "store/changes.hpp"
#include "store/local_ops.hpp"

namespace quorvel::commands {

Answer<tasks_core::ChangesText> move_task(const CommandContext& context, const std::string& id,
                                          const std::string& list_id) {
  return change_store(context.app, [&](tasks_core::Store& store) -> Answer<tasks_core::ChangesText> {
    const std::uint64_t from = store.revision;
    if (auto moved = tasks_core::move_subtree(store, id, list_id); !moved.ok()) return moved.error();
    return tasks_core::ChangesText{tasks_core::changes_json_of_store(store, from)};
  });
}

Answer<DeleteResult> delete_tasks(const CommandContext& context, const std::vector<std::string>& ids) {
  return change_store(context.app, [&](tasks_core::Store& store) -> tasks_core::Result<DeleteResult> {
    const std::uint64_t from = store.revision;
    auto token = tasks_core::tombstone_tasks(store, ids);
    if (!token.ok()) return token.error();
    return DeleteResult{*token, {tasks_core::changes_json_of_store(store, from)}};
  });
}

Answer<tasks_core::ChangesText> undo_delete(const CommandContext& context, const std::uint64_t& token) {
  return change_store(context.app, [&](tasks_core::Store& store) -> Answer<tasks_core::ChangesText> {
    const std::uint64_t from = store.revision;
    if (auto restored = tasks_core::restore_deleted(store, token); !restored.ok()) return restored.error();
    return tasks_core::ChangesText{tasks_core::changes_json_of_store(store, from)};
  });
}

}  // namespace quorvel::commands
