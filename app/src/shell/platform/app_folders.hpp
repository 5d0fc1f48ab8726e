// The application's folders on this desktop: the data folder and the log folder.
#pragma once

#include <filesystem>
#include <vector>

#include "base/result.hpp"
#include "shell/shell_port.hpp"

namespace quorvel {

// $XDG_DATA_HOME (else ~/.local/share) joined with the identifier: where settings.json,
// tasks-cache.json, reminders.json, notification-icon.png and .window-state.json lie. A variable
// that is empty or not absolute is ignored, as the XDG base-directory rules say; an error when no
// absolute folder results. Nothing is created.
tasks_core::Result<std::filesystem::path> application_data_dir(Environment& environment);

// $XDG_STATE_HOME (else ~/.local/state) joined with the identifier and "logs", by the same rules.
tasks_core::Result<std::filesystem::path> application_log_dir(Environment& environment);

// $XDG_CACHE_HOME (else ~/.cache) joined with the identifier and "updates", by the same rules:
// where downloaded update packages are kept.
tasks_core::Result<std::filesystem::path> application_update_dir(Environment& environment);

// The program's own folders, each the identifier's folder under a base: the data folder, and those
// under $XDG_STATE_HOME (the log) and $XDG_CACHE_HOME (updates, the web view's caches); only those
// whose base resolves. Nothing is created.
std::vector<std::filesystem::path> application_folders(Environment& environment);

// Makes the program's own folders private, with everything in them (files 0600, folders 0700):
// files made before the program made them so keep no wider permissions. A failure is logged as a
// warning and the start goes on.
void make_program_files_private(Environment& environment);

}  // namespace quorvel
