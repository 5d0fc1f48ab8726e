// The two views the pages read at any time: the store's snapshot and the synchronisation status.
#pragma once

#include <string>

#include "commands/command_context.hpp"

namespace quorvel {
struct AppState;
}

namespace quorvel::commands {

// The Snapshot's JSON text, built under the store's mutex and written after its release: what
// get_snapshot answers and what the pages read whole through the app scheme.
std::string snapshot_text(AppState& state);

// The Snapshot, built under the store's mutex and written as JSON after its release.
CommandAnswer get_snapshot(const CommandContext& context);
// The SyncStatus as held, copied under its mutex.
CommandAnswer get_status(const CommandContext& context);

}  // namespace quorvel::commands
