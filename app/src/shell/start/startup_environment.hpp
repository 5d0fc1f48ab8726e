// How the program was installed, and the start-up line that describes the desktop it runs on.
#pragma once

#include <string>

#include "shell/shell_app.hpp"

namespace quorvel {

// "nix" when the executable's path starts, component by component, with /nix/store; else
// "appimage" when APPIMAGE is set (whatever its value, also empty); else "linux". A path that
// cannot be determined counts as empty.
std::string install_kind(Environment& environment);

// Whether the program runs in a Wayland session: its windows are on a Wayland display, or
// WAYLAND_DISPLAY is set and not empty, or XDG_SESSION_TYPE is "wayland". A program on X11 through
// XWayland counts too: its key grabs reach no other program's windows there. Any thread.
bool wayland_session(const ShellPort& shell);

// Writes, at Info on quorvel_lib, "Quorvel on linux ({install kind}): session {XDG_SESSION_TYPE},
// desktop {XDG_CURRENT_DESKTOP}, tray {tray_available}, notifications true (buttons true)"; a
// variable that is unset or empty shows as "unset", one that is not valid UTF-8 as "not UTF-8".
// Nothing before the state is registered. Blocking work: run it on the runtime's blocking pool.
void log_startup_environment(const ShellApp& app);

}  // namespace quorvel
