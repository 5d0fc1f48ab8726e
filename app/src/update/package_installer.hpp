// Hands a verified update package to the desktop's package installer; the program never runs a
// package itself. The desktop's adapter is GioPackageInstaller (desktop/services).
#pragma once

#include <filesystem>

#include "base/result.hpp"

namespace quorvel {

class PackageInstaller {
 public:
  virtual ~PackageInstaller() = default;
  // Opens the package file with the desktop's handler for its type. May be called from any thread.
  virtual tasks_core::Status open_package(const std::filesystem::path& package) = 0;
};

}  // namespace quorvel
