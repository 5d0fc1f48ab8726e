// The desktop program on GTK: one instance per desktop session, the run loop, process control, the windows and the last save at exit.
#pragma once

#include "app_context.hpp"
#include "shell/start/command_line.hpp"

namespace quorvel {

// Runs the program (its command line already read: neither help nor version) and answers the
// process's exit code. Main thread.
//
// The first start in a desktop session becomes the primary instance (a GtkApplication with the
// identifier as its id, taking command lines): it starts logging, builds the web views and the main
// window (hidden), runs the setup step with `flags` and runs until an exit request, which ends it
// with that request's code after the exit hook. A later start hands its whole argument list to the
// primary over the session bus (on_second_instance there) and ends with 0, without logging. Without
// a session bus every start runs on its own. SIGTERM, SIGHUP and SIGINT are exit requests with 0.
int run_desktop(const AppConfig& config, const LaunchFlags& flags, int argc, char** argv);

}  // namespace quorvel
