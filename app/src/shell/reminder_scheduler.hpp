// The reminder scheduler, the background task that the setup step starts.
#pragma once

#include "shell/shell_app.hpp"

namespace quorvel {

// Runs on the runtime until the process ends. First writes the start-up environment line
// (log_startup_environment) on the blocking pool and waits for it.
void reminder_scheduler(const ShellApp& app);

}  // namespace quorvel
