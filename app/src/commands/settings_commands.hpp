// The settings commands and the preparation for an update.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/command_context.hpp"
#include "commands/settings_patch.hpp"

namespace quorvel::commands {

// The start of the error text of a failed launch-at-login change.
inline constexpr std::string_view kStartupChangeFailed = "Couldn't change the start-up setting: ";

// Limits of the values a patch may set; a patch beyond them changes nothing.
inline constexpr std::size_t kMaxShortcutCharacters = 100;
inline constexpr std::string_view kLongShortcutMessage = "A shortcut can have at most 100 characters";
inline constexpr std::string_view kShortcutControlMessage = "A shortcut cannot contain control characters";
// The default reminder: at most a year before or after the due time.
inline constexpr std::int64_t kMaxDefaultReminderSeconds = std::int64_t{366} * 24 * 60 * 60;
inline constexpr std::string_view kDefaultReminderRangeMessage =
    "The default reminder must be within a year of the due time";

// The settings as the page sees them, with the platform beside them, as compact JSON text:
// closeToTray, reminders, defaultReminder, quickAddShortcut, trayHintShown, launchAtLogin (false
// when the service fails to answer), shortcutError, nativeNotifications and platform {os,
// installKind, wayland, tray, notificationActions, autostartError}.
std::string settings_view(const ShellApp& shell, AppState& state);

CommandAnswer get_settings(const CommandContext& context);
// Refuses a patch holding a value beyond the limits above (checked before anything changes), then
// applies the patch, writes settings.json (always), registers the shortcut again when it changed,
// starts reminders from now when they were switched on, and makes the launch-at-login entry match
// the wish; answers the view built afterwards.
CommandAnswer update_settings(const CommandContext& context, const SettingsPatch& patch);
// Writes the store's unsaved changes (after any save in progress); null, or the save's error.
CommandAnswer prepare_for_update(const CommandContext& context);

}  // namespace quorvel::commands
