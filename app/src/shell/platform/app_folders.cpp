/*
 * Works out the program's data, log and update folders from XDG variables with fallbacks under the
 * home folder, and narrows their permissions at start. base_folder picks a base, and the three
 * *_dir functions append the identifier and a subfolder. application_folders gathers the
 * identifier folders under each base, and make_program_files_private walks that list. Nothing here
 * creates a folder.
 */
#include "shell/platform/app_folders.hpp"

#include <optional>
#include <string>

#include "base/log.hpp"
#include "identity.hpp"
#include "platform/files.hpp"

namespace quorvel {

namespace {

// The base folder named by `variable`, else `fallback` under the home folder.
std::optional<std::filesystem::path> base_folder(Environment& environment, std::string_view variable,
                                                 std::string_view fallback) {
  // An empty or relative variable is ignored rather than treated as an error, so HOME still
  // decides: XDG_CACHE_HOME="cache" with HOME="/home/u" gives "/home/u/.cache".
  if (std::optional<std::string> value = environment.variable(variable); value && !value->empty()) {
    std::filesystem::path folder(*value);
    if (folder.is_absolute()) return folder;
  }
  std::optional<std::string> home = environment.variable("HOME");
  if (!home || home->empty()) return std::nullopt;
  std::filesystem::path folder = std::filesystem::path(*home) / fallback;
  // Joining a relative HOME keeps the result relative, so it is refused here.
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

tasks_core::Result<std::filesystem::path> application_update_dir(Environment& environment) {
  std::optional<std::filesystem::path> base = base_folder(environment, "XDG_CACHE_HOME", ".cache");
  if (!base) return no_folder("update", "XDG_CACHE_HOME");
  return *base / kIdentity.identifier / "updates";
}

std::vector<std::filesystem::path> application_folders(Environment& environment) {
  std::vector<std::filesystem::path> folders;
  // The data folder goes through application_data_dir; a failed lookup is skipped silently, as are
  // the bases below.
  if (auto data = application_data_dir(environment); data.ok()) folders.push_back(*data);
  for (auto [variable, fallback] :
       {std::pair{"XDG_STATE_HOME", ".local/state"}, std::pair{"XDG_CACHE_HOME", ".cache"}}) {
    if (std::optional<std::filesystem::path> base = base_folder(environment, variable, fallback)) {
      // This is the identifier folder itself, not its "logs" or "updates" subfolder, so everything
      // the program keeps under these bases is covered.
      folders.push_back(*base / kIdentity.identifier);
    }
  }
  return folders;
}

void make_program_files_private(Environment& environment) {
  for (const std::filesystem::path& folder : application_folders(environment)) {
    // Each folder is tried on its own; a failure only logs a warning, and the loop goes on to the
    // next folder.
    if (tasks_core::Status made = tasks_core::platform::make_private(folder); !made.ok()) {
      tasks_core::log_warn(tasks_core::log_target::app, "could not make {} private to the user: {}", folder.string(),
                           made.error().text);
    }
  }
}

}  // namespace quorvel
