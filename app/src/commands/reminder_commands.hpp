// The reminder commands: an action on a shown reminder, and a sample notification.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands/command_context.hpp"

namespace quorvel::commands {

CommandAnswer reminder_action(const CommandContext& context, const std::string& uid, const std::string& action,
                              const std::optional<std::uint32_t>& minutes);
CommandAnswer test_notification(const CommandContext& context);

}  // namespace quorvel::commands
