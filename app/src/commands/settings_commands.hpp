// The settings commands and the preparation for an update.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_context.hpp"
#include "commands/settings_patch.hpp"
#include "json/json_fields.hpp"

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

// What the settings screen shows of the machine the program runs on.
struct PlatformInfo {
  std::string os;
  std::string install_kind;
  bool wayland = false;
  bool tray = false;
  bool notification_actions = false;
  std::optional<std::string> autostart_error;
};

constexpr auto field_list(const PlatformInfo*) {
  using enum tasks_core::FieldUse;
  using tasks_core::Field;
  return tasks_core::fields("PlatformInfo", Field{"os", &PlatformInfo::os, required},
                            Field{"installKind", &PlatformInfo::install_kind, required},
                            Field{"wayland", &PlatformInfo::wayland, required},
                            Field{"tray", &PlatformInfo::tray, required},
                            Field{"notificationActions", &PlatformInfo::notification_actions, required},
                            Field{"autostartError", &PlatformInfo::autostart_error});
}

// The settings as the page sees them, with the platform beside them. launchAtLogin is false when
// the service fails to answer.
struct SettingsView {
  bool close_to_tray = false;
  bool reminders = false;
  std::optional<std::int64_t> default_reminder;
  std::optional<std::string> quick_add_shortcut;
  bool tray_hint_shown = false;
  bool launch_at_login = false;
  std::optional<std::string> shortcut_error;
  bool native_notifications = false;
  PlatformInfo platform;
};

constexpr auto field_list(const SettingsView*) {
  using enum tasks_core::FieldUse;
  using tasks_core::Field;
  return tasks_core::fields("SettingsView", Field{"closeToTray", &SettingsView::close_to_tray, required},
                            Field{"reminders", &SettingsView::reminders, required},
                            Field{"defaultReminder", &SettingsView::default_reminder},
                            Field{"quickAddShortcut", &SettingsView::quick_add_shortcut},
                            Field{"trayHintShown", &SettingsView::tray_hint_shown, required},
                            Field{"launchAtLogin", &SettingsView::launch_at_login, required},
                            Field{"shortcutError", &SettingsView::shortcut_error},
                            Field{"nativeNotifications", &SettingsView::native_notifications, required},
                            Field{"platform", &SettingsView::platform, required});
}

SettingsView settings_view(const ShellApp& shell, AppState& state);

Answer<SettingsView> get_settings(const CommandContext& context);
// Refuses a patch holding a value beyond the limits above (checked before anything changes), then
// applies the patch, writes settings.json (always), registers the shortcut again when it changed,
// starts reminders from now when they were switched on, and makes the launch-at-login entry match
// the wish; answers the view built afterwards.
Answer<SettingsView> update_settings(const CommandContext& context, const SettingsPatch& patch);
// Writes the store's unsaved changes (after any save in progress); null, or the save's error.
Answer<NoAnswer> prepare_for_update(const CommandContext& context);

}  // namespace quorvel::commands
