#include "commands/command_context.hpp"

#include <fmt/format.h>

namespace quorvel {

CommandAnswer not_available_yet(std::string_view command) {
  return tasks_core::CoreError::internal(fmt::format("Command {} is not available yet", command));
}

}  // namespace quorvel
