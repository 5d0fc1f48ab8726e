// The settings commands and the preparation for an update.
#pragma once

#include "commands/command_context.hpp"
#include "commands/settings_patch.hpp"

namespace quorvel::commands {

CommandAnswer get_settings(const CommandContext& context);
CommandAnswer update_settings(const CommandContext& context, const SettingsPatch& patch);
CommandAnswer prepare_for_update(const CommandContext& context);

}  // namespace quorvel::commands
