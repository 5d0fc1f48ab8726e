#include "commands/list_commands.hpp"

namespace quorvel::commands {

CommandAnswer create_list(const CommandContext&, const std::string&, const std::optional<std::string>&) {
  return not_available_yet("create_list");
}

CommandAnswer update_list(const CommandContext&, const std::string&, const std::optional<std::string>&,
                          const std::optional<std::string>&) {
  return not_available_yet("update_list");
}

CommandAnswer delete_list(const CommandContext&, const std::string&) { return not_available_yet("delete_list"); }

}  // namespace quorvel::commands
