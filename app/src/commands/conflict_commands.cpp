// Body of the command that settles a synchronisation conflict.
#include "commands/store_change.hpp"
#include "commands/task_commands.hpp"
#include "store/conflicts.hpp"
#include "store/snapshot.hpp"

namespace quorvel::commands {

CommandAnswer resolve_conflict(const CommandContext& context, const std::string& id,
                               const tasks_core::Resolution& resolution) {
  auto snapshot = change_store(context.app, [&](tasks_core::Store& store) -> tasks_core::Result<tasks_core::Snapshot> {
    if (auto settled = tasks_core::settle_conflict(store, id, resolution); !settled.ok()) return settled.error();
    return tasks_core::snapshot_of_store(store);
  });
  if (!snapshot.ok()) return snapshot.error();
  return tasks_core::snapshot_to_json(*snapshot);
}

}  // namespace quorvel::commands
