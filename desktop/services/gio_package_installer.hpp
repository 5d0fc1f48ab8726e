// The package installer over GIO: a verified update package goes to the desktop's default handler
// for its type, which for a package is the package installer.
#pragma once

#include <filesystem>

#include "update/package_installer.hpp"

namespace quorvel {

// Opens the package's file URI as GioLinkOpener opens a link. A failure is CoreError::Internal
// saying that the update could not be handed to the package installer, with GIO's message.
class GioPackageInstaller final : public PackageInstaller {
 public:
  tasks_core::Status open_package(const std::filesystem::path& package) override;
};

}  // namespace quorvel
