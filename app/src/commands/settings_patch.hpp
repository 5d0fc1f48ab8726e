// The `patch` argument of "update_settings": which settings to change, read from its JSON object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "json/json_strict.hpp"
#include "model/task_patch.hpp"

namespace quorvel {

// Every member is optional. The booleans treat null like absence; `defaultReminder` and
// `quickAddShortcut` also clear on null. The shortcut text is kept exactly as sent (what a blank
// text means is the command's business).
struct SettingsPatch {
  std::optional<bool> close_to_tray;
  std::optional<bool> reminders;
  tasks_core::Patch<std::int64_t> default_reminder;
  tasks_core::Patch<std::string> quick_add_shortcut;
  std::optional<bool> launch_at_login;

  bool operator==(const SettingsPatch&) const = default;
};

constexpr auto field_list(const SettingsPatch*) {
  using enum tasks_core::FieldUse;
  using tasks_core::Field;
  return tasks_core::fields("SettingsPatch", Field{"closeToTray", &SettingsPatch::close_to_tray, when_set},
                            Field{"reminders", &SettingsPatch::reminders, when_set},
                            Field{"defaultReminder", &SettingsPatch::default_reminder, when_set},
                            Field{"quickAddShortcut", &SettingsPatch::quick_add_shortcut, when_set},
                            Field{"launchAtLogin", &SettingsPatch::launch_at_login, when_set});
}

// Keys "closeToTray", "reminders", "defaultReminder" (a signed 64-bit integer; a fraction or an
// exponent is refused), "quickAddShortcut" (text) and "launchAtLogin"; other keys, such as
// "trayHintShown", are ignored. Refusals are CoreError::Invalid with the reader's message, e.g.
// "invalid type: floating point `1.5`, expected i64 for key `defaultReminder`"; anything but an
// object reads "invalid type: ..., expected an object of settings changes".
tasks_core::Result<SettingsPatch> read_settings_patch(const tasks_core::JsonValue& value);

}  // namespace quorvel
