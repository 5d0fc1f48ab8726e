// The debounced cache save: one write of tasks-cache.json shortly after the first store change of a burst.
#pragma once

namespace quorvel {

class App;

// Starts a save task unless one is already waiting; that one will write the newest state. Never
// waits; may be called from any thread, with or without the store's mutex.
void schedule_save(const App& app);

// The body of the save task: after the save delay, takes `save_lock`, brings the state's cache copy
// up to date a step at a time under the store's mutex (only what changed since the save before),
// filing what each step took with the mutex let go, then writes the file's bytes from the copy on
// the blocking pool, outside the store's mutex. A failed write is
// logged and leaves the store marked unsaved, so the next save (or the save at exit) writes it.
void save_task(const App& app);

}  // namespace quorvel
