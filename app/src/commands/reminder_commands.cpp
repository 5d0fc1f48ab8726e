#include "commands/reminder_commands.hpp"

namespace quorvel::commands {

CommandAnswer reminder_action(const CommandContext&, const std::string&, const std::string&,
                              const std::optional<std::uint32_t>&) {
  return not_available_yet("reminder_action");
}

CommandAnswer test_notification(const CommandContext&) { return not_available_yet("test_notification"); }

}  // namespace quorvel::commands
