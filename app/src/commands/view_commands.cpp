#include "commands/view_commands.hpp"

#include <utility>

#include "json/json_strict.hpp"
#include "state.hpp"
#include "store/snapshot.hpp"
#include "store/snapshot_part.hpp"
#include "sync/sync_status.hpp"

namespace quorvel::commands {

std::string snapshot_text(AppState& state) {
  tasks_core::Snapshot snapshot;
  {
    auto store = state.store.lock();
    // The first read after a load takes the tasks' text the load wrote, which is then freed: a copy
    // of it is all the writing under the lock. A text some change has made stale goes too; nothing
    // else would ever take it.
    if (store->loaded_tasks_json) {
      if (store->loaded_tasks_json->first == store->tasks.generation()) {
        return tasks_core::snapshot_json_of_store(*store);
      }
      store->loaded_tasks_json.reset();
    }
    snapshot = tasks_core::snapshot_of_store(*store);
  }
  return tasks_core::snapshot_to_json(snapshot);
}

std::string snapshot_text_without_tasks(AppState& state) {
  tasks_core::Snapshot snapshot;
  {
    auto store = state.store.lock();
    snapshot = tasks_core::snapshot_of_store_without_tasks(*store);
  }
  return tasks_core::snapshot_to_json(snapshot);
}

std::string snapshot_text_of_tasks(AppState& state, const std::vector<std::string>& ids) {
  tasks_core::Snapshot snapshot;
  {
    auto store = state.store.lock();
    snapshot = tasks_core::snapshot_of_store_part(*store, ids);
  }
  return tasks_core::snapshot_to_json(snapshot);
}

Answer<tasks_core::RecordText<tasks_core::Snapshot>> get_snapshot(const CommandContext& context) {
  return tasks_core::RecordText<tasks_core::Snapshot>{snapshot_text(context.app.state())};
}

Answer<SyncStatus> get_status(const CommandContext& context) { return current_sync_status(context.app.state()); }

}  // namespace quorvel::commands
