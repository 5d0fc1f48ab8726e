/*
 * Builds the program's updater from the update folder, the configured endpoints and key, and the
 * running version. If anything fails it logs why and answers null, so the update calls report the
 * updater as unavailable rather than start-up failing.
 */
#include "update/program_updater.hpp"

#include "base/error.hpp"
#include "base/log.hpp"
#include "identity.hpp"
#include "shell/platform/app_folders.hpp"

namespace quorvel {

std::unique_ptr<Updater> make_program_updater(Environment& environment, std::shared_ptr<PackageInstaller> installer) {
  auto folder = application_update_dir(environment);
  if (!folder.ok()) {
    tasks_core::log_warn(tasks_core::log_target::app, "the updater is not available: {}",
                         tasks_core::core_error_message(folder.error()));
    return nullptr;
  }
  UpdaterOptions options;
  options.config = program_updater_config();
  options.current_version = std::string(kIdentity.version);
  options.download_folder = *folder;
  // Creation can still fail on a public key or running version that does not read, or on a
  // transport that cannot be made.
  auto updater = Updater::create(std::move(options), std::move(installer));
  if (!updater.ok()) {
    tasks_core::log_warn(tasks_core::log_target::app, "the updater is not available: {}",
                         tasks_core::core_error_message(updater.error()));
    return nullptr;
  }
  return std::move(updater).value();
}

}  // namespace quorvel
