#include "commands/settings_commands.hpp"

namespace quorvel::commands {

CommandAnswer get_settings(const CommandContext&) { return not_available_yet("get_settings"); }

CommandAnswer update_settings(const CommandContext&, const SettingsPatch&) {
  return not_available_yet("update_settings");
}

CommandAnswer prepare_for_update(const CommandContext&) { return not_available_yet("prepare_for_update"); }

}  // namespace quorvel::commands
