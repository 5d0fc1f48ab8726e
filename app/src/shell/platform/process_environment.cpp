/*
 * Supplies the Environment interface from the running process: the executable's path and the
 * environment variables.
 */
#include "shell/platform/process_environment.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

namespace quorvel {

std::optional<std::filesystem::path> ProcessEnvironment::executable_path() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  // A failed link read, as on a system without /proc, yields none rather than an error.
  if (error || path.empty()) return std::nullopt;
  return path;
}

std::optional<std::string> ProcessEnvironment::variable(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace quorvel
