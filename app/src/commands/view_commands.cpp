#include "commands/view_commands.hpp"

#include <utility>

#include "json/json_strict.hpp"
#include "store/snapshot.hpp"
#include "sync/sync_status.hpp"

namespace quorvel::commands {

CommandAnswer get_snapshot(const CommandContext& context) {
  auto store = context.app.state().store.lock();
  return tasks_core::snapshot_json_of_store(*store);
}

CommandAnswer get_status(const CommandContext& context) {
  const SyncStatus status = current_sync_status(context.app.state());
  return tasks_core::to_json_text(sync_status_to_json(status));
}

}  // namespace quorvel::commands
