// GLib's log messages (and so GDBus's, GTK's and WebKit's) routed into the program's log facade.
#pragma once

#include <string>
#include <string_view>

#include "base/log.hpp"

namespace quorvel {

// The facade's target for a GLib log domain: "dbus" for GLib's D-Bus messages (held back to
// warnings, like every message-bus target), "gtk" for GTK and GDK, "webkit" for WebKit and its
// script engine, "glib" for GLib itself and messages without a domain, else the domain.
std::string glib_log_target(std::string_view domain, std::string_view message);

// Error and critical give Error, warning Warn, message and info Info, debug Debug.
tasks_core::LogLevel glib_log_level(int glib_level_flags);

// Installs the facade as GLib's log writer for the rest of the process; later calls do nothing.
void route_glib_logs();

}  // namespace quorvel
