// The full program's entry (`quorvel-desktop`, which the command `quorvel` becomes): builds the configuration, reads the command line and runs the desktop program.
#include <cstdlib>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "gtk_program.hpp"
#include "platform/file_mask.hpp"
#include "platform/memory.hpp"
#include "shell/start/command_line.hpp"
#include "shell/start/program_start.hpp"
#include "trace/call_trace.hpp"

namespace quorvel {
namespace {

// Returns only on the help and version paths; otherwise the process ends here with the run loop's
// exit code.
void run(int argc, char** argv) {
  tasks_core::Result<AppConfig> config = build_configuration();
  if (!config.ok()) fatal_stop(tasks_core::core_error_message(config.error()));

  // Nothing may be started before this point: help and version print and end without touching a
  // service, a log file, the display or the session bus.
  const std::vector<std::string> arguments = arguments_after_program(argc, argv);
  const CommandLine line = scan_arguments(arguments);
  if (line.action == CommandLine::Action::Help) {
    print_to_stdout(usage_text());
    return;
  }
  if (line.action == CommandLine::Action::Version) {
    print_to_stdout(version_line());
    return;
  }

  std::exit(run_desktop(*config, line.flags, argc, argv));
}

// The program's main function: 0 when run returns (only after help or version).
int process_entry(int argc, char** argv) {
  run(argc, argv);
  return 0;
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
  quorvel::trace_hop("start");
  // Before anything allocates much or starts a thread: the store is the program's largest holding.
  tasks_core::platform::tune_allocator();
  // Before any thread or helper process: what the program and its web engine write (the pages'
  // storage among it) is the user's alone from the first run.
  tasks_core::platform::keep_new_files_private();
  return quorvel::process_entry(argc, argv);
}
