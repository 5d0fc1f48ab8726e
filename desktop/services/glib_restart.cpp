#include "glib_restart.hpp"

#include <optional>
#include <string>
#include <thread>

#include <gio/gio.h>

#include "platform/file_mask.hpp"

namespace quorvel {
namespace {

// Whether someone owns the name; none when the bus could not be asked.
std::optional<bool> name_has_owner(GDBusConnection* bus, const std::string& name) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!reply) {
    g_clear_error(&error);
    return std::nullopt;
  }
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned != FALSE;
}

}  // namespace

tasks_core::Status start_again(const RestartPlan& plan) {
  if (!plan.requested()) return {};
  gchar** environment = g_environ_setenv(g_get_environ(), kRestartedVariable, "1", TRUE);
  gchar* argv[] = {const_cast<gchar*>(plan.executable().c_str()), nullptr};
  GError* error = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD the new copy is detached: nothing of ours waits for it. It
  // starts with the user's umask, as this copy did, and makes its own files private itself.
  const gboolean started = g_spawn_async(
      nullptr, argv, environment, G_SPAWN_DEFAULT, [](gpointer) { tasks_core::platform::restore_user_file_mask(); },
      nullptr, nullptr, &error);
  g_strfreev(environment);
  if (started) return {};
  std::string message = error && error->message ? error->message : "unknown error";
  g_clear_error(&error);
  return tasks_core::CoreError::internal("the program could not be started again: " + message);
}

bool wait_for_previous_instance(std::string_view bus_name, std::chrono::milliseconds limit) {
  if (g_getenv(kRestartedVariable) == nullptr) return true;
  g_unsetenv(kRestartedVariable);
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return true;
  const std::string name(bus_name);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool free = false;
  for (;;) {
    const auto owned = name_has_owner(bus, name);
    if (!owned || !*owned) {
      free = true;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  g_object_unref(bus);
  return free;
}

}  // namespace quorvel
