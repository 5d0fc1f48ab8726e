#include "settings/settings.hpp"

#include "base/log.hpp"
#include "json/json_strict.hpp"
#include "store/data_file.hpp"

namespace tasks_core {

std::string settings_to_json(const Settings& settings) {
  JsonValue out = JsonValue::object();
  out["closeToTray"] = settings.close_to_tray;
  out["reminders"] = settings.reminders;
  out["defaultReminder"] = settings.default_reminder ? JsonValue(*settings.default_reminder) : JsonValue(nullptr);
  out["quickAddShortcut"] = settings.quick_add_shortcut ? JsonValue(*settings.quick_add_shortcut) : JsonValue(nullptr);
  out["trayHintShown"] = settings.tray_hint_shown;
  return to_json_text(out, 2);
}

Result<Settings> settings_from_json(std::string_view text) {
  Result<JsonValue> parsed = parse_json_strict(text);
  if (!parsed.ok()) return std::move(parsed).error();
  const JsonValue& value = *parsed;
  if (Status s = expect_object(value, "struct Settings"); !s.ok()) return std::move(s).error();

  const Settings defaults;
  Settings settings;
  JsonFields fields(value, "struct Settings");
  settings.close_to_tray = fields.value_or("closeToTray", read_bool, defaults.close_to_tray);
  settings.reminders = fields.value_or("reminders", read_bool, defaults.reminders);
  auto offset = fields.nullable("defaultReminder", read_i64);
  settings.default_reminder = offset.is_absent() ? defaults.default_reminder : offset.as_optional();
  auto shortcut = fields.nullable("quickAddShortcut", read_string);
  settings.quick_add_shortcut = shortcut.is_absent() ? defaults.quick_add_shortcut : shortcut.as_optional();
  settings.tray_hint_shown = fields.value_or("trayHintShown", read_bool, defaults.tray_hint_shown);
  if (!fields.ok()) return fields.error();
  return settings;
}

Settings load_settings(const std::filesystem::path& path) {
  Result<std::string> bytes = read_file(path);
  if (!bytes.ok()) return Settings{};
  return settings_from_json(*bytes).value_or(Settings{});
}

void save_settings(const std::filesystem::path& path, const Settings& settings) {
  // Writing JSON cannot fail here: texts that are not valid UTF-8 are written with U+FFFD.
  const std::string text = settings_to_json(settings);
  if (Status written = write_atomic(path, text); !written.ok()) {
    log_error(log_target::settings, "saving settings failed: {}", core_error_message(written.error()));
  }
}

}  // namespace tasks_core
