// How the program was installed, and the start-up line that describes the desktop it runs on.
#pragma once

#include <string>

#include "shell/shell_app.hpp"

namespace quorvel {

// "nix" when the executable's path starts, component by component, with /nix/store; else
// "appimage" when APPIMAGE is set (whatever its value, also empty); else "linux". A path that
// cannot be determined counts as empty.
std::string install_kind(Environment& environment);

// Writes, at Info on quorvel_lib, "Quorvel on linux ({install kind}): session {XDG_SESSION_TYPE},
// desktop {XDG_CURRENT_DESKTOP}, tray {tray_available}, notifications true (buttons true)"; a
// variable that is unset or not valid UTF-8 gives the empty text. Nothing before the state is
// registered. Blocking work: run it on the runtime's blocking pool.
void log_startup_environment(const ShellApp& app);

}  // namespace quorvel
