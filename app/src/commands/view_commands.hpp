// The two views the pages read at any time: the store's snapshot and the synchronisation status.
#pragma once

#include <string>
#include <vector>

#include "commands/command_context.hpp"
#include "store/snapshot.hpp"
#include "sync/sync_status.hpp"

namespace quorvel {
struct AppState;
}

namespace quorvel::commands {

// The Snapshot's JSON text, built under the store's mutex and written after its release (the first
// after a load takes the tasks' text the load wrote, which is then freed): what
// get_snapshot answers and what the pages read whole through the app scheme.
std::string snapshot_text(AppState& state);
// The same with an empty task array: what the quick-add box reads (its lists) through the app scheme.
std::string snapshot_text_without_tasks(AppState& state);
// The same with only the tasks of these ids and their subtasks (see snapshot_part.hpp): what the
// main window reads at start to draw its first screen before the whole snapshot.
std::string snapshot_text_of_tasks(AppState& state, const std::vector<std::string>& ids);

// The Snapshot, built under the store's mutex and written as JSON after its release.
Answer<tasks_core::RecordText<tasks_core::Snapshot>> get_snapshot(const CommandContext& context);
// The SyncStatus as held, copied under its mutex.
Answer<SyncStatus> get_status(const CommandContext& context);

}  // namespace quorvel::commands
