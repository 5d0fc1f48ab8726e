// The two views the pages read at any time: the store's snapshot and the synchronisation status.
#pragma once

#include "commands/command_context.hpp"

namespace quorvel::commands {

// The Snapshot, built under the store's mutex and written as JSON after its release.
CommandAnswer get_snapshot(const CommandContext& context);
// The SyncStatus as held, copied under its mutex.
CommandAnswer get_status(const CommandContext& context);

}  // namespace quorvel::commands
