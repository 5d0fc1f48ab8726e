/*
 * Reads and writes the user's settings file. settings_from_json refuses the whole text on any
 * fault, while read_settings takes each key on its own, so a bad value costs only its own setting.
 * load_settings_file turns a missing or unreadable file into defaults, and tells whether the
 * original should be kept. keep_settings_original copies that file beside itself before
 * save_settings replaces it atomically, so the caller is expected to call them in that order when
 * keep_original is set.
 */
#include "settings/settings.hpp"

#include "base/log.hpp"
#include "json/json_strict.hpp"
#include "store/data_file.hpp"

namespace tasks_core {

// The keys are always written in this fixed order. A setting with no value is written as null
// rather than left out, so that reading it back gives none instead of the default.
std::string settings_to_json(const Settings& settings) {
  JsonValue out = JsonValue::object();
  out["closeToTray"] = settings.close_to_tray;
  out["reminders"] = settings.reminders;
  out["defaultReminder"] = settings.default_reminder ? JsonValue(*settings.default_reminder) : JsonValue(nullptr);
  out["quickAddShortcut"] = settings.quick_add_shortcut ? JsonValue(*settings.quick_add_shortcut) : JsonValue(nullptr);
  out["trayHintShown"] = settings.tray_hint_shown;
  return to_json_text(out, 2);
}

// Strict reading: any field that does not read refuses the whole text. A missing key takes its
// default, while a null one means none. For example, no defaultReminder key gives the default
// offset 0, but "defaultReminder": null gives no default reminder.
Result<Settings> settings_from_json(std::string_view text) {
  Result<JsonValue> parsed = parse_json_strict(text);
  if (!parsed.ok()) return std::move(parsed).error();
  const JsonValue& value = *parsed;
  if (Status s = expect_object(value, "struct Settings"); !s.ok()) return std::move(s).error();

  // The defaults come from a default-constructed Settings, so a change to the struct's
  // initializers changes them here as well.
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

namespace {

// The notice of a settings file that was not taken at all.
std::string whole_file_notice(const std::string& why) {
  return "Your settings could not be read (" + why +
         "), so every setting took its default. The file is left as it is until a setting changes, and is then "
         "kept beside it as settings.<UTC time>.original.json.";
}

// Called for each key that read_settings does not take, so the log shows the file name, the key
// and the reason.
void warn_key(std::string_view name, std::string_view key, const std::string& why) {
  log_warn(log_target::settings, "{}: `{}` does not read ({}); it takes its default", name, key, why);
}

// Reads one switch; a value that does not read leaves the default, with a warning (false).
bool read_switch(const JsonValue& value, std::string_view name, std::string_view key, bool& out) {
  Result<bool> read = read_bool(value);
  if (!read.ok()) {
    warn_key(name, key, read.error().text);
    return false;
  }
  out = *read;
  return true;
}

// Reads one nullable value; null gives none, a value that does not read leaves the default, with
// a warning (false).
template <class T, class F>
bool read_nullable(const JsonValue& value, std::string_view name, std::string_view key, F read, std::optional<T>& out) {
  // Null is a valid value here: it sets none and counts as taken, so it does not mark the file to
  // be kept.
  if (value.is_null()) {
    out = std::nullopt;
    return true;
  }
  auto read_value = read(value);
  if (!read_value.ok()) {
    warn_key(name, key, read_value.error().text);
    return false;
  }
  out = std::move(read_value).value();
  return true;
}

}  // namespace

// out starts as default Settings, so a key that fails to read leaves its default in place. Any key
// not taken sets keep_original but adds no notice; only a whole-file refusal gives a notice. For
// example, {"reminders":"yes","closeToTray":false} gives reminders true (the default),
// close_to_tray false, one warning and keep_original true.
SettingsRead read_settings(std::string_view text, std::string_view name) {
  SettingsRead out;
  Result<JsonValue> parsed = parse_json_strict(text);
  // The whole text is refused when it does not parse, is not an object, or has more than
  // kSettingsMaxKeys keys; with 65 keys nothing is read, not even the known ones. The reason is
  // picked from the first of these checks that failed.
  if (!parsed.ok() || !parsed->is_object() || parsed->size() > kSettingsMaxKeys) {
    const std::string why = !parsed.ok() ? parsed.error().text
                            : !parsed->is_object()
                                ? json_invalid_type(*parsed, "struct Settings").text
                                : fmt::format("{} keys, more than {}", parsed->size(), kSettingsMaxKeys);
    log_warn(log_target::settings, "{} does not read ({}); every setting takes its default", name, why);
    out.keep_original = true;
    out.notice = whole_file_notice(why);
    return out;
  }
  Settings& settings = out.settings;
  for (const auto& [key, value] : parsed->items()) {
    bool taken = true;
    if (key == "closeToTray") {
      taken = read_switch(value, name, key, settings.close_to_tray);
    } else if (key == "reminders") {
      taken = read_switch(value, name, key, settings.reminders);
    } else if (key == "trayHintShown") {
      taken = read_switch(value, name, key, settings.tray_hint_shown);
    } else if (key == "defaultReminder") {
      taken = read_nullable(value, name, key, read_i64, settings.default_reminder);
    } else if (key == "quickAddShortcut") {
      taken = read_nullable(value, name, key, read_string, settings.quick_add_shortcut);
    } else {
      log_warn(log_target::settings, "{}: unknown key `{}` is left out", name, key);
      taken = false;
    }
    // Both unknown keys and values that do not read lead to keeping the original before a save
    // overwrites it.
    if (!taken) out.keep_original = true;
  }
  return out;
}

SettingsRead load_settings_file(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  Result<std::string> bytes = read_file(path, kSettingsFileMaxBytes);
  // A missing file gives the defaults with keep_original false and no notice. Any other read
  // failure, including a file over kSettingsFileMaxBytes, gives the defaults, a warning and a
  // notice, and marks the file to be kept.
  if (!bytes.ok()) {
    SettingsRead out;
    if (!bytes.error().is(CoreError::Kind::NotFound)) {
      log_warn(log_target::settings, "{} cannot be read ({}); every setting takes its default", path.string(),
               bytes.error().text);
      out.keep_original = true;
      out.notice = whole_file_notice(bytes.error().text);
    }
    return out;
  }
  return read_settings(*bytes, name);
}

// The notice and keep_original are dropped, so this caller never keeps the original or tells the
// user.
Settings load_settings(const std::filesystem::path& path) { return load_settings_file(path).settings; }

// keep_beside copies the file and leaves it in place. NotFound means there is nothing to keep and
// gives an empty optional rather than an error; every other failure is passed on.
Result<std::optional<std::filesystem::path>> keep_settings_original(const std::filesystem::path& path) {
  Result<std::filesystem::path> kept = keep_beside(path, "original", KeepBeside::Copy);
  if (kept.ok()) return std::optional<std::filesystem::path>(std::move(kept).value());
  if (kept.error().is(CoreError::Kind::NotFound)) return std::optional<std::filesystem::path>();
  return std::move(kept).error();
}

void save_settings(const std::filesystem::path& path, const Settings& settings) {
  // Writing JSON cannot fail here: texts that are not valid UTF-8 are written with U+FFFD.
  const std::string text = settings_to_json(settings);
  // A failure is logged as an error and not returned, so the caller cannot tell that the file on
  // disk holds the old settings.
  if (Status written = write_atomic(path, text); !written.ok()) {
    log_error(log_target::settings, "saving settings failed: {}", core_error_message(written.error()));
  }
}

}  // namespace tasks_core
