// The two views the pages read at any time: the store's snapshot and the synchronisation status.
#pragma once

#include "commands/command_context.hpp"

namespace quorvel::commands {

// The Snapshot's JSON text, written under the store's mutex from the store itself: the tasks' text
// is written again only when a task changed since the last snapshot (snapshot_json_of_store).
CommandAnswer get_snapshot(const CommandContext& context);
// The SyncStatus as held, copied under its mutex.
CommandAnswer get_status(const CommandContext& context);

}  // namespace quorvel::commands
