// The calendar events command: the events of the user's calendars in a time range.
#pragma once

#include <string>

#include "commands/command_context.hpp"

namespace quorvel::commands {

CommandAnswer get_events(const CommandContext& context, const std::string& from, const std::string& to);

}  // namespace quorvel::commands
