// Restarting the program after an update: the exit hook runs as for any exit (the cache saved),
// then a new copy starts and becomes the primary instance once the ending copy has released the
// application's bus name.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string_view>

#include "base/result.hpp"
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
  void request(ExitService& exit);
  bool requested() const { return requested_.load(); }

  // To be called once the event loop has ended and the application has released its bus name:
  // when a restart was requested, starts the executable again, detached, without arguments and
  // with kRestartedVariable in its environment. Nothing otherwise.
  tasks_core::Status start_again() const;

 private:
  std::filesystem::path executable_;
  std::atomic<bool> requested_{false};
};

// At the start of every copy, before it registers as the application: when kRestartedVariable is
// set, removes it from the environment and waits until no process owns `bus_name` on the session
// bus (the copy that restarted us releases it as it ends), checking again every 50 ms for at most
// `limit`. Answers false only when the name was still owned at the end; true otherwise (also when
// the variable is not set or there is no session bus).
bool wait_for_previous_instance(std::string_view bus_name,
                                std::chrono::milliseconds limit = std::chrono::milliseconds(10'000));

}  // namespace quorvel
