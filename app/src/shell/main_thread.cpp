/*
 * Runs a task on the main thread, either directly or by posting it, and fails with one shared
 * error once the loop has closed.
 */
#include "shell/main_thread.hpp"

namespace quorvel {

tasks_core::CoreError main_thread_gone() {
  return tasks_core::CoreError::internal("the main thread is no longer running");
}

tasks_core::Status run_on_main(MainThread& main, std::function<void()> task) {
  if (!main.is_open()) return main_thread_gone();
  if (!main.is_main_thread()) return main.post(std::move(task));
  task();
  return {};
}

}  // namespace quorvel
