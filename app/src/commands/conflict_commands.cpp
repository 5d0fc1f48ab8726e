// Body of the command that settles a synchronisation conflict.
#include "commands/store_change.hpp"
#include "commands/task_commands.hpp"
#include "store/changes.hpp"
#include "store/conflicts.hpp"

namespace quorvel::commands {

Answer<tasks_core::ChangesText> resolve_conflict(const CommandContext& context, const std::string& id,
                                                 const tasks_core::Resolution& resolution) {
  return change_store(context.app, [&](tasks_core::Store& store) -> Answer<tasks_core::ChangesText> {
    const std::uint64_t from = store.revision;
    if (auto settled = tasks_core::settle_conflict(store, id, resolution); !settled.ok()) return settled.error();
    return tasks_core::ChangesText{tasks_core::changes_json_of_store(store, from)};
  });
}

}  // namespace quorvel::commands
