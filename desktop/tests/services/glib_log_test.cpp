#include "glib_log.hpp"

#include <gtest/gtest.h>

#include <glib.h>

#include "base/log.hpp"

namespace quorvel {
namespace {

TEST(GlibLogTest, DomainsBecomeTargets) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"GDBus", "anything", "dbus"},
      {"GLib-GIO", "GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown", "dbus"},
      {"GLib-GIO", "Error connecting to the session bus (dbus)", "dbus"},
      {"GLib-GIO", "Failed to open file", "glib"},
      {"GLib", "x", "glib"},
      {"GLib-GObject", "x", "glib"},
      {"", "x", "glib"},
      {"Gtk", "x", "gtk"},
      {"Gdk", "x", "gtk"},
      {"WebKit", "x", "webkit"},
      {"WebKit-Web-Process", "x", "webkit"},
      {"JavaScriptCore", "x", "webkit"},
      {"libayatana-appindicator", "x", "libayatana-appindicator"},
  };
  for (const auto& [domain, message, target] : cases) EXPECT_EQ(glib_log_target(domain, message), target) << domain;
}

TEST(GlibLogTest, MessagesReachTheFacadeAtTheirLevels) {
  route_glib_logs();
  route_glib_logs();  // a second call changes nothing
  tasks_core::LogCapture capture;
  g_log("Gtk", G_LOG_LEVEL_WARNING, "%s", "no theme");
  g_log("Gtk", G_LOG_LEVEL_MESSAGE, "%s", "a message");
  g_log("GLib-GIO", G_LOG_LEVEL_MESSAGE, "%s", "GDBus chatter");
  g_log("GLib-GIO", G_LOG_LEVEL_WARNING, "%s", "GDBus connection lost");
  g_log("WebKit", G_LOG_LEVEL_DEBUG, "%s", "debug noise");
  g_log("WebKit", G_LOG_LEVEL_CRITICAL, "%s", "assertion failed");
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{"[warn][gtk] no theme", "[info][gtk] a message",
                                      "[warn][dbus] GDBus connection lost", "[error][webkit] assertion failed"}));
}

}  // namespace
}  // namespace quorvel
