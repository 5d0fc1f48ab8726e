#include "sync/cache_save.hpp"

#include <exception>
#include <optional>
#include <utility>

#include "base/log.hpp"
#include "state.hpp"
#include "store/cache_file.hpp"
#include "trace/call_trace.hpp"

namespace quorvel {

void schedule_save(const App& app) {
  if (app.state().save_scheduled.exchange(true)) return;
  app.runtime().spawn_after(app.timings().save_delay, [app] { save_task(app); });
}

void save_task(const App& app) {
  AppState& state = app.state();
  std::lock_guard saving(state.save_lock);
  state.save_scheduled.store(false);
  trace_hop("save");

  // The store is held only while the copy of what the file keeps takes what changed since the
  // save before (or, catching up, a part of the store at a time): commands are not kept waiting
  // while every task is copied or written.
  for (;;) {
    tasks_core::CopyStep step;
    {
      auto store = state.store.lock();
      step = state.cache_copy.update_step(*store);
    }
    if (step == tasks_core::CopyStep::Nothing) return;
    if (step == tasks_core::CopyStep::Ready) break;
    // What the step took is filed with the store let go; the commands that waited for the store
    // meanwhile take it before the next part is copied.
    try {
      state.cache_copy.settle();
    } catch (const std::exception& e) {
      tasks_core::log_error(tasks_core::log_target::app, "failed to copy the store for a save: {}", e.what());
      auto store = state.store.lock();
      tasks_core::mark_cache_write_failed(*store);
      return;
    }
    state.store.let_waiting_go_first();
  }
  trace_hop("save copied");
  std::optional<tasks_core::CacheBytes> file;
  try {
    file = state.cache_copy.bytes();
    trace_hop("save serialised");
  } catch (const std::exception& e) {
    // Only running out of memory gets here; the changes stay marked for the next save.
    tasks_core::log_error(tasks_core::log_target::app, "failed to serialize cache: {}", e.what());
    auto store = state.store.lock();
    tasks_core::mark_cache_write_failed(*store);
    return;
  }

  bool written = false;
  try {
    auto writing = app.runtime().run_blocking(
        [app, path = std::move(file->path), bytes = std::move(file->bytes)] { return app.write_file(path, bytes); });
    const tasks_core::Status status = writing.get();
    if (status.ok()) {
      written = true;
    } else {
      tasks_core::log_error(tasks_core::log_target::app, "saving cache failed: {}",
                            tasks_core::core_error_message(status.error()));
    }
  } catch (...) {
    // The blocking task ended abnormally: nothing to log, but the file is not known to be written.
  }

  trace_hop("save written");
  // The copy taken above never reached the disk: mark the store unsaved again, so that the next
  // save (or the save at exit) writes it instead of finding the store clean.
  if (!written) {
    auto store = state.store.lock();
    tasks_core::mark_cache_write_failed(*store);
  }
}

}  // namespace quorvel
