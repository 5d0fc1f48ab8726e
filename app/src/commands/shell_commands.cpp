#include "commands/shell_commands.hpp"

namespace quorvel::commands {

CommandAnswer quit_app(const CommandContext&) { return not_available_yet("quit_app"); }
CommandAnswer open_link(const CommandContext&, const std::string&) { return not_available_yet("open_link"); }
CommandAnswer updates_supported(const CommandContext&) { return not_available_yet("updates_supported"); }
CommandAnswer suspend_shortcut(const CommandContext&, const bool&) { return not_available_yet("suspend_shortcut"); }
CommandAnswer hide_quick_add(const CommandContext&) { return not_available_yet("hide_quick_add"); }
CommandAnswer window_ready(const CommandContext&) { return not_available_yet("window_ready"); }

}  // namespace quorvel::commands
