// The user's settings and their file settings.json: defaults, reading, writing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tasks_core {

inline constexpr std::string_view kDefaultQuickAddShortcut = "Super+Alt+N";

struct Settings {
  // Closing the main window hides it and keeps the program in the notification area.
  bool close_to_tray = true;
  // Due reminders are looked for and notified.
  bool reminders = true;
  // Default reminder offset in seconds relative to a task's due time (negative: before it);
  // nothing: no default reminder.
  std::optional<std::int64_t> default_reminder = 0;
  // The accelerator of the global quick-add shortcut; nothing: no shortcut.
  std::optional<std::string> quick_add_shortcut = std::string(kDefaultQuickAddShortcut);
  // The hint that the program stays in the notification area has been shown.
  bool tray_hint_shown = false;

  bool operator==(const Settings&) const = default;
};

// The file's text: a two-space indented object with the keys closeToTray, reminders,
// defaultReminder, quickAddShortcut and trayHintShown in this order, no line break at the end.
std::string settings_to_json(const Settings& settings);

// Reads the file's text. Missing keys take their defaults, unknown keys are skipped; null for
// defaultReminder or quickAddShortcut means none. A repeated key, a value of the wrong type (null
// for a switch, a fraction or a text for the offset), text after the object or text that is not
// JSON is refused with CoreError::Invalid.
Result<Settings> settings_from_json(std::string_view text);

// The settings of the file at `path`; the defaults when it is missing or cannot be read or parsed.
// Never fails, logs nothing and leaves the file as it is.
Settings load_settings(const std::filesystem::path& path);

// Replaces the file at `path` with the settings (through write_atomic; two saves at once run one
// after the other). A failure is logged on the settings target and not reported.
void save_settings(const std::filesystem::path& path, const Settings& settings);

}  // namespace tasks_core
