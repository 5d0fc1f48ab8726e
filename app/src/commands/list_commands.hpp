// The task list commands: create, rename or recolour, and delete a list (a calendar collection).
#pragma once

#include <optional>
#include <string>

#include "commands/command_context.hpp"

namespace quorvel::commands {

CommandAnswer create_list(const CommandContext& context, const std::string& name, const std::optional<std::string>& color);
CommandAnswer update_list(const CommandContext& context, const std::string& id, const std::optional<std::string>& name,
                          const std::optional<std::string>& color);
CommandAnswer delete_list(const CommandContext& context, const std::string& id);

}  // namespace quorvel::commands
