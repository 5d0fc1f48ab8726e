// The program's front door `quorvel`: a start made while the program runs hands its command line to
// the running instance without loading the toolkit; every other start becomes the full program.
//
// The full program (`quorvel-desktop`, in this executable's folder) links GTK and WebKit, whose
// libraries take most of a start to load. This door links GIO only: when the application's name
// is owned on the session bus, it registers a plain GApplication with the program's id and flags,
// which forwards the arguments, the working folder and the startup id to the running instance and
// ends with the exit status that instance answers, as the full program's own registration would.
// Help and version, a restart's copy, a session without a bus or without a running instance: the
// door execs the full program in place (same process, same arguments), leaving the name free.
#include <gio/gio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "identity.hpp"

namespace {

constexpr const char* kFullProgram = "quorvel-desktop";
// Set in the environment of a copy started by a restart; that copy waits for the name itself.
constexpr const char* kRestartedVariable = "QUORVEL_RESTARTED";

// A GApplication that sends what a GtkApplication's remote side sends: the desktop's startup id
// with the working folder, so that the running instance may take the focus and end the launch
// feedback.
struct DoorApplication {
  GApplication parent;
};
struct DoorApplicationClass {
  GApplicationClass parent_class;
};

G_DEFINE_TYPE(DoorApplication, door_application, G_TYPE_APPLICATION)

void door_application_add_platform_data(GApplication* application, GVariantBuilder* builder) {
  G_APPLICATION_CLASS(door_application_parent_class)->add_platform_data(application, builder);
  const char* startup_id = g_getenv("DESKTOP_STARTUP_ID");
  if (startup_id && *startup_id && g_utf8_validate(startup_id, -1, nullptr)) {
    g_variant_builder_add(builder, "{sv}", "desktop-startup-id", g_variant_new_string(startup_id));
  }
}

void door_application_class_init(DoorApplicationClass* type) {
  G_APPLICATION_CLASS(type)->add_platform_data = door_application_add_platform_data;
}

void door_application_init(DoorApplication*) {}

// Help and version print without touching the bus: the full program does that.
bool asks_help_or_version(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i] ? argv[i] : "";
    if (argument == "-h" || argument == "--help" || argument == "-V" || argument == "--version") return true;
  }
  return false;
}

// Replaces this process with the full program from this executable's folder (argv[0] kept, so the
// program's name and window class stay those of `quorvel`). Returns only when that fails.
[[noreturn]] void become_full_program(char** argv) {
  gchar* self = g_file_read_link("/proc/self/exe", nullptr);
  gchar* folder = self ? g_path_get_dirname(self) : nullptr;
  gchar* path = folder ? g_build_filename(folder, kFullProgram, nullptr) : g_strdup(kFullProgram);
  if (folder)
    ::execv(path, argv);
  else
    ::execvp(path, argv);
  std::fprintf(stderr, "quorvel: cannot start %s: %s\n", path, std::strerror(errno));
  std::_Exit(1);
}

// Whether someone owns the name; false also when the bus could not be asked.
bool name_has_owner(GDBusConnection* bus, const char* name) {
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned != FALSE;
}

void release_name(GDBusConnection* bus, const char* name) {
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "ReleaseName", g_variant_new("(s)", name),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (reply) g_variant_unref(reply);
}

int run(int argc, char** argv) {
  if (asks_help_or_version(argc, argv) || g_getenv(kRestartedVariable) != nullptr) become_full_program(argv);
  const std::string_view identifier = quorvel::kIdentity.identifier;
  gchar* id = g_strndup(identifier.data(), identifier.size());
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // No bus: the full program runs on its own. No running instance: the full program becomes it.
  // (The bus connection closes as the process image is replaced.)
  if (!bus || !name_has_owner(bus, id)) become_full_program(argv);

  auto* application = G_APPLICATION(g_object_new(door_application_get_type(), "application-id", id, "flags",
                                                 G_APPLICATION_HANDLES_COMMAND_LINE, nullptr));
  if (!g_application_register(application, nullptr, nullptr)) become_full_program(argv);
  if (!g_application_get_is_remote(application)) {
    // The running instance ended in the meantime and the name came to us: give it back before the
    // full program asks for it.
    release_name(bus, id);
    become_full_program(argv);
  }
  const int status = g_application_run(application, argc, argv);
  g_object_unref(application);
  g_object_unref(bus);
  g_free(id);
  return status;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
