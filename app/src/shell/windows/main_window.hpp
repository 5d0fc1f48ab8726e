// Bringing the main window forward.
#pragma once

#include "shell/shell_app.hpp"

namespace quorvel {

// When the main window exists: unminimize, show and focus it, each whatever the one before did.
// Main thread.
void show_main_window(const ShellApp& app);

}  // namespace quorvel
