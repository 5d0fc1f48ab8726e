// The user's settings and their file settings.json: defaults, reading, writing.
#pragma once

#include <cstddef>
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

// The file the program writes is under 200 bytes; 64 KiB leaves room for hand edits and the keys
// of a later version, and anything larger is not a settings file. Reading it whole stays instant.
inline constexpr std::size_t kSettingsFileMaxBytes = 64 * 1024;
// A settings object with more keys than this is not read at all (every setting takes its default):
// the program has five, and each unknown key costs a warning.
inline constexpr std::size_t kSettingsMaxKeys = 64;

// What reading a settings file found.
struct SettingsRead {
  Settings settings;
  // Something in the file was not taken: a value that does not read, an unknown key, or the whole
  // text. The file should be kept (keep_settings_original) before a save replaces it.
  bool keep_original = false;
  // What the user must be told when the whole file was not taken (a file that cannot be read or is
  // no settings object): every setting took its default, and where the file is kept.
  std::optional<std::string> notice;
};

// Reads the file's text field by field, so that one wrong value costs only its own setting: a
// missing key takes its default; a value of the wrong type (null for a switch, a fraction or a
// text for the offset) takes its default alone, and an unknown key is left out, each with a
// warning on the settings target naming the key ("settings.json: `defaultReminder` does not read
// (…); it takes its default"). A text that is no JSON object (not JSON, a repeated key, text after
// the object, a byte order mark) or an object of more than kSettingsMaxKeys keys gives every
// default, with one warning. `name` names the file in the warnings.
SettingsRead read_settings(std::string_view text, std::string_view name);

// The settings of the file at `path` (read_settings); the defaults when it is missing (nothing
// logged) or cannot be read (a warning, and the file is to be kept): a link at its name, a FIFO, a
// device or a file of more than kSettingsFileMaxBytes is not read (read_file). Leaves the file as
// it is.
SettingsRead load_settings_file(const std::filesystem::path& path);

// load_settings_file's settings alone.
Settings load_settings(const std::filesystem::path& path);

// Keeps the settings file as it is beside it, as "settings.<UTC time>.original.json" (see
// keep_beside: never over another file), before a save replaces it. Nothing when there is no file.
// Answers the copy's name (none without a file); failures are CoreError::Storage.
Result<std::optional<std::filesystem::path>> keep_settings_original(const std::filesystem::path& path);

// Replaces the file at `path` with the settings (through write_atomic; two saves at once run one
// after the other). A failure is logged on the settings target and not reported.
void save_settings(const std::filesystem::path& path, const Settings& settings);

}  // namespace tasks_core
