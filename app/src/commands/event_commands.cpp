#include "commands/event_commands.hpp"

namespace quorvel::commands {

CommandAnswer get_events(const CommandContext&, const std::string&, const std::string&) {
  return not_available_yet("get_events");
}

}  // namespace quorvel::commands
