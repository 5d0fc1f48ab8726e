#include "shell/reminder_scheduler.hpp"

#include "shell/startup_environment.hpp"

namespace quorvel {

void reminder_scheduler(const ShellApp& app) {
  try {
    app.runtime().run_blocking([app] { log_startup_environment(app); }).get();
  } catch (...) {
    // The line is only informative; the scheduler goes on without it.
  }
}

}  // namespace quorvel
