/*
 * Resolves the application's data and log folders from XDG variables with a fallback under the
 * home folder, checking only that an absolute path results; nothing on disk is touched. Each
 * public function asks base_folder for a base and turns an empty answer into an internal CoreError
 * through no_folder.
 */
#include "shell/app_folders.hpp"

#include <optional>
#include <string>

#include "identity.hpp"

namespace quorvel {

namespace {

// The base folder named by `variable`, else `fallback` under the home folder.
std::optional<std::filesystem::path> base_folder(Environment& environment, std::string_view variable,
                                                 std::string_view fallback) {
  // A set variable that is empty or relative is skipped, not refused, so the home fallback still
  // applies: XDG_DATA_HOME="data" falls through to HOME.
  if (std::optional<std::string> value = environment.variable(variable); value && !value->empty()) {
    std::filesystem::path folder(*value);
    if (folder.is_absolute()) return folder;
  }
  std::optional<std::string> home = environment.variable("HOME");
  if (!home || home->empty()) return std::nullopt;
  std::filesystem::path folder = std::filesystem::path(*home) / fallback;
  // A relative HOME such as "me" gives "me/.local/share", which is refused here.
  if (!folder.is_absolute()) return std::nullopt;
  return folder;
}

tasks_core::CoreError no_folder(std::string_view what, std::string_view variable) {
  return tasks_core::CoreError::internal("no " + std::string(what) + " folder: neither " + std::string(variable) +
                                         " nor HOME names an absolute folder");
}

}  // namespace

tasks_core::Result<std::filesystem::path> application_data_dir(Environment& environment) {
  std::optional<std::filesystem::path> base = base_folder(environment, "XDG_DATA_HOME", ".local/share");
  if (!base) return no_folder("application data", "XDG_DATA_HOME");
  return *base / kIdentity.identifier;
}

tasks_core::Result<std::filesystem::path> application_log_dir(Environment& environment) {
  std::optional<std::filesystem::path> base = base_folder(environment, "XDG_STATE_HOME", ".local/state");
  if (!base) return no_folder("log", "XDG_STATE_HOME");
  return *base / kIdentity.identifier / "logs";
}

}  // namespace quorvel
