/*
 * Saves the cache one last time when the loop exits, taking the save lock before the store's lock,
 * so it waits behind any save already running.
 */
#include "shell/start/exit_hook.hpp"

#include <mutex>

#include "base/error.hpp"
#include "base/log.hpp"
#include "store/cache_file.hpp"

namespace quorvel {

void on_exit(const ShellApp& app) {
  std::optional<App> handle = app.app();
  if (!handle) return;
  AppState& state = handle->state();
  std::lock_guard save(state.save_lock);
  auto store = state.store.lock();
  if (auto saved = tasks_core::save_cache(*store); !saved.ok()) {
    tasks_core::log_error(tasks_core::log_target::app, "saving cache on exit failed: {}",
                          tasks_core::core_error_message(saved.error()));
  }
}

}  // namespace quorvel
