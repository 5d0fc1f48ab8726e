// The application's folders on this desktop: the data folder and the log folder.
#pragma once

#include <filesystem>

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

}  // namespace quorvel
