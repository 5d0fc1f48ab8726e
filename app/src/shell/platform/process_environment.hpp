// The running process's own surroundings: its executable's path and its environment variables.
#pragma once

#include "shell/shell_port.hpp"

namespace quorvel {

class ProcessEnvironment final : public Environment {
 public:
  // Read from /proc/self/exe.
  std::optional<std::filesystem::path> executable_path() override;
  std::optional<std::string> variable(std::string_view name) override;
};

}  // namespace quorvel
