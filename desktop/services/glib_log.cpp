/*
 * Installs a GLib structured log writer that takes the domain and message out of each record's
 * fields and passes them to the program's log facade, with a target chosen from the domain and a
 * level from GLib's flags. The writer reports every record as handled, so GLib's own default
 * output no longer prints them.
 */
#include "glib_log.hpp"

#include <mutex>

#include <glib.h>

#include "text/text.hpp"

namespace quorvel {

namespace {

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

GLogWriterOutput write_to_facade(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
  std::string_view domain;
  std::string_view message;
  for (gsize i = 0; i < count; ++i) {
    const GLogField& field = fields[i];
    if (field.value == nullptr) continue;
    const char* value = static_cast<const char*>(field.value);
    // A negative length marks a NUL-terminated string; otherwise only `length` bytes are read,
    // since the value may lack a terminator.
    const std::string_view text = field.length < 0 ? std::string_view(value) : std::string_view(value, field.length);
    if (std::string_view(field.key) == "GLIB_DOMAIN")
      domain = text;
    else if (std::string_view(field.key) == "MESSAGE")
      message = text;
  }
  tasks_core::log_message(glib_log_target(domain, message), glib_log_level(level), message);
  return G_LOG_WRITER_HANDLED;
}

}  // namespace

std::string glib_log_target(std::string_view domain, std::string_view message) {
  // GIO's own messages go to the bus target only when their text mentions dbus in any case, e.g.
  // "Error calling DBus method" under GLib-GIO.
  if (domain == "GDBus" ||
      (starts_with(domain, "GLib-GIO") && tasks_core::ascii_lower(message).find("dbus") != std::string::npos)) {
    return std::string(tasks_core::log_target::message_bus);
  }
  if (domain == "Gtk" || domain == "Gdk" || starts_with(domain, "GdkPixbuf")) return "gtk";
  if (starts_with(domain, "WebKit") || starts_with(domain, "JavaScriptCore")) return "webkit";
  if (domain.empty() || starts_with(domain, "GLib")) return "glib";
  return std::string(domain);
}

tasks_core::LogLevel glib_log_level(int flags) {
  // Checked from the most severe level down, so a record with several level bits takes the
  // highest; e.g. WARNING|CRITICAL gives Error.
  if (flags & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) return tasks_core::LogLevel::Error;
  if (flags & G_LOG_LEVEL_WARNING) return tasks_core::LogLevel::Warn;
  if (flags & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) return tasks_core::LogLevel::Info;
  return tasks_core::LogLevel::Debug;
}

void route_glib_logs() {
  static std::once_flag once;
  std::call_once(once, [] { g_log_set_writer_func(write_to_facade, nullptr, nullptr); });
}

}  // namespace quorvel
