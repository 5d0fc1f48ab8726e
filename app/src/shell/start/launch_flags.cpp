/*
 * Turns the launch flags into exit, window and sync actions, and routes a second instance's
 * command line through the same scan and rules with first_launch false.
 */
#include "shell/start/launch_flags.hpp"

#include "shell/quick_add/quick_add.hpp"
#include "shell/windows/main_window.hpp"
#include "sync/sync_run.hpp"

namespace quorvel {

void apply_launch_flags(const ShellApp& app, const LaunchFlags& flags, bool first_launch) {
  if (flags.quit) {
    app.shell().exit->request_exit(0);
    return;
  }
  if (flags.quick_add) {
    open_quick_add(app);
    if (flags.show) show_main_window(app);
  } else if (flags.show || (!first_launch && !flags.hidden && !flags.sync)) {
    show_main_window(app);
  }
  if (flags.sync) {
    if (std::optional<App> handle = app.app()) sync_on_launch(*handle);
  }
}

void on_second_instance(const ShellApp& app, std::span<const std::string> arguments,
                        const std::filesystem::path& /*working_folder*/) {
  // Drops the program path; an empty list is scanned as it is.
  const std::span<const std::string> options = arguments.empty() ? arguments : arguments.subspan(1);
  const CommandLine line = scan_arguments(options);
  if (line.action != CommandLine::Action::Run) {
    show_main_window(app);
    return;
  }
  apply_launch_flags(app, line.flags, false);
}

}  // namespace quorvel
