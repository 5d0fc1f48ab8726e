// Restarting the program after an update: the exit hook runs as for any exit (the cache saved),
// then a new copy starts and becomes the primary instance once the ending copy has released the
// application's bus name. The start and the wait are the desktop's (desktop/services/glib_restart).
#pragma once

#include <atomic>
#include <filesystem>

#include "shell/shell_port.hpp"

namespace quorvel {

// Set (to "1") in the environment of a copy started by a restart.
inline constexpr const char* kRestartedVariable = "QUORVEL_RESTARTED";

class RestartPlan {
 public:
  // `executable`: the program's path as found at start-up (a package update replaces the file
  // behind the running one).
  explicit RestartPlan(std::filesystem::path executable) : executable_(std::move(executable)) {}

  // Marks the restart and asks the shell to end with exit code 0; the exit hook then saves the
  // cache. May be called from any thread.
  void request(ExitService& exit) {
    requested_.store(true);
    exit.request_exit(0);
  }
  bool requested() const { return requested_.load(); }
  const std::filesystem::path& executable() const { return executable_; }

 private:
  std::filesystem::path executable_;
  std::atomic<bool> requested_{false};
};

}  // namespace quorvel
