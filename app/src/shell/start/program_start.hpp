// The program's outer frame before its event loop: the configuration thread, printing, fatal stops and the log's destinations.
#pragma once

#include <string_view>

#include "app_context.hpp"
#include "base/result.hpp"
#include "shell/shell_port.hpp"

namespace quorvel {

// The stack of the configuration thread: 8 MiB.
inline constexpr std::size_t kConfigThreadStackBytes = 8'388'608;

// Builds the configuration (app_context) on a new thread with an 8 MiB stack and waits for it.
// Fails with "unable to create thread with 8MiB stack: " and the system's reason when the thread
// cannot be started.
tasks_core::Result<AppConfig> build_configuration();

// Writes the text to standard output as it is and flushes it.
void print_to_stdout(std::string_view text);

// Writes "quorvel: " and the message to standard error and ends the process at once with exit
// code 1: no exit hook runs and nothing is saved.
[[noreturn]] void fatal_stop(std::string_view message);

// Sends the log to the rolling log file in the log folder (application_log_dir, created when
// missing), and also to standard output when `to_stdout`. GLib's messages are routed into it by the
// desktop's adapter (route_glib_logs), which the caller calls first.
tasks_core::Status start_logging(Environment& environment, bool to_stdout);

}  // namespace quorvel
