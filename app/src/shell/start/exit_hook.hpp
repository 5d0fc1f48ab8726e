// The exit hook: the last save of the cache when the event loop ends.
#pragma once

#include "shell/shell_app.hpp"

namespace quorvel {

// Called on the main thread for the loop's final exit event. Without a registered state it does
// nothing. Otherwise it takes the save lock (waiting for a save in progress), then the store's
// mutex, and saves the cache, which writes tasks-cache.json only when the store has unsaved
// changes; a failure logs "saving cache on exit failed: …" (Error, quorvel_lib). Nothing else:
// no push, no wait for other tasks, no settings or reminder-state write.
void on_exit(const ShellApp& app);

}  // namespace quorvel
