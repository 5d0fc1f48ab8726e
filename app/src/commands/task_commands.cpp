#include "commands/task_commands.hpp"

#include <utility>

#include "commands/store_change.hpp"
#include "commands/task_results.hpp"
#include "json/json_strict.hpp"
#include "store/changes.hpp"
#include "store/edit_batch.hpp"
#include "store/history_json.hpp"
#include "store/local_ops.hpp"

namespace quorvel::commands {

Answer<TaskResult> create_task(const CommandContext& context, const std::string& list_id,
                               const tasks_core::NewTask& task) {
  auto created = change_store(context.app, [&](tasks_core::Store& store) -> tasks_core::Result<TaskResult> {
    auto added = tasks_core::add_task(store, list_id, task);
    if (!added.ok()) return added.error();
    return TaskResult{std::move(added).value(), store.revision, std::nullopt};
  });
  if (!created.ok()) return created.error();
  return std::move(created).value();
}

Answer<TaskResult> update_task(const CommandContext& context, const std::string& id,
                               const tasks_core::TaskPatch& patch) {
  auto edited = change_store(context.app, [&](tasks_core::Store& store) -> tasks_core::Result<TaskResult> {
    auto edit = tasks_core::edit_task(store, id, patch);
    if (!edit.ok()) return edit.error();
    return TaskResult{std::move(edit->task), store.revision, std::move(edit->advanced_to)};
  });
  if (!edited.ok()) return edited.error();
  return std::move(edited).value();
}

Answer<tasks_core::ChangesText> update_tasks(const CommandContext& context,
                                             const std::vector<tasks_core::TaskUpdate>& updates) {
  return change_store(context.app, [&](tasks_core::Store& store) -> Answer<tasks_core::ChangesText> {
    const std::uint64_t from = store.revision;
    if (auto edited = tasks_core::edit_tasks(store, updates); !edited.ok()) return edited.error();
    return tasks_core::ChangesText{tasks_core::changes_json_of_store(store, from)};
  });
}

Answer<std::vector<tasks_core::HistoryEntry>> task_history(const CommandContext& context, const std::string& id) {
  auto store = context.app.state().store.lock();
  return tasks_core::history_of(*store, id);
}

}  // namespace quorvel::commands
