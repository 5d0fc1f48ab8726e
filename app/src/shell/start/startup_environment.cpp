/*
 * Works out how the program was installed and whether it runs under Wayland, from the environment
 * and the window service. It also writes one Info start-up line once the application state is
 * registered. shown_variable turns an unset, empty or non-UTF-8 value into a word, so the line
 * never holds a blank.
 */
#include "shell/start/startup_environment.hpp"

#include <array>
#include <filesystem>
#include <optional>

#include "base/log.hpp"
#include "text/text.hpp"

namespace quorvel {

namespace {

// Compares whole components, not characters: "/nix/storefoo" splits into "/", "nix", "storefoo"
// and fails at the third. A path shorter than the prefix fails when it runs out, so the empty path
// never matches.
bool starts_with_components(const std::filesystem::path& path, const std::filesystem::path& prefix) {
  auto it = path.begin();
  for (const auto& component : prefix) {
    if (it == path.end() || *it != component) return false;
    ++it;
  }
  return true;
}

// The variable's value as the start-up line shows it: a blank would say nothing, so an unset or
// empty variable and one that is not text are named as such.
std::string shown_variable(Environment& environment, std::string_view name) {
  std::optional<std::string> value = environment.variable(name);
  if (!value || value->empty()) return "unset";
  if (!tasks_core::is_valid_utf8(*value)) return "not UTF-8";
  return *value;
}

}  // namespace

std::string install_kind(Environment& environment) {
  // An executable path that cannot be found becomes the empty path, which falls through to the
  // APPIMAGE check.
  const std::filesystem::path executable = environment.executable_path().value_or(std::filesystem::path());
  if (starts_with_components(executable, "/nix/store")) return "nix";
  if (environment.variable("APPIMAGE")) return "appimage";
  return "linux";
}

bool wayland_session(const ShellPort& shell) {
  if (shell.windows->on_wayland_display()) return true;
  const std::optional<std::string> display = shell.environment->variable("WAYLAND_DISPLAY");
  if (display && !display->empty()) return true;
  // Compares the whole optional, so an unset variable never matches.
  return shell.environment->variable("XDG_SESSION_TYPE") == std::optional<std::string>("wayland");
}

void log_startup_environment(const ShellApp& app) {
  std::optional<App> handle = app.app();
  // Without a handle there is no tray state to report, and with Info filtered out nothing is
  // queried for a line nobody sees.
  if (!handle) return;
  if (!tasks_core::log_enabled(tasks_core::log_target::app, tasks_core::LogLevel::Info)) return;
  Environment& environment = *app.shell().environment;
  const std::string kind = install_kind(environment);
  const std::string session = shown_variable(environment, "XDG_SESSION_TYPE");
  const std::string desktop = shown_variable(environment, "XDG_CURRENT_DESKTOP");
  tasks_core::log_info(tasks_core::log_target::app,
                       "Quorvel on linux ({}): session {}, desktop {}, tray {}, notifications true (buttons true)",
                       kind, session, desktop, handle->state().tray_available ? "true" : "false");
}

}  // namespace quorvel
