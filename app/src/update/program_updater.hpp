// The program's own updater, as the desktop front end makes it at start-up.
#pragma once

#include <memory>

#include "shell/shell_port.hpp"
#include "update/updater.hpp"

namespace quorvel {

// The configured endpoints and key, the running version, packages kept in the update folder of
// application_update_dir, verified packages handed to `installer` (the desktop's). Null when it
// cannot be made; the reason is logged (the updater's calls then answer "Updates are not available").
std::unique_ptr<Updater> make_program_updater(Environment& environment, std::shared_ptr<PackageInstaller> installer);

}  // namespace quorvel
