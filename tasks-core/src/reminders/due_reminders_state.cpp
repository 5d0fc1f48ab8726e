// The reminder state: its JSON file, snoozes, and the check and snooze steps with their saves.
#include "reminders/due_reminders.hpp"

#include <algorithm>

#include "base/log.hpp"
#include "json/json_record_tree.hpp"
#include "reminders/due_reminders_json.hpp"
#include "store/data_file.hpp"
#include "text/text.hpp"

namespace tasks_core {

namespace {

// Reads a JSON string and parses it as an RFC 3339 time; when parsing fails, the error quotes only
// the text's first 60 characters as cut by utf8_prefix, so a long value cannot swell the message.
Result<Instant> read_instant(const JsonValue& value) {
  Result<std::string> text = read_string(value);
  if (!text.ok()) return std::move(text).error();
  std::optional<Instant> at = parse_rfc3339(*text);
  if (!at) return CoreError::invalid("invalid RFC 3339 time `" + std::string(utf8_prefix(*text, 60)) + "`");
  return *at;
}

// Only a JSON object is taken. One member whose time does not read fails the whole map, so no
// partial map is returned. insert_or_assign means that, if a key comes twice, the later value
// wins.
Result<std::map<std::string, Instant>> read_instant_map(const JsonValue& value) {
  if (!value.is_object()) return json_invalid_type(value, "a map");
  std::map<std::string, Instant> out;
  for (const auto& [key, member] : value.items()) {
    Result<Instant> at = read_instant(member);
    if (!at.ok()) return std::move(at).error();
    out.insert_or_assign(key, *at);
  }
  return out;
}

// Writes each time as RFC 3339 text under its key, in the map's sorted key order;
// alarm_state_to_json writes both the fired and snoozed maps through it.
JsonValue instant_map_json(const std::map<std::string, Instant>& map) {
  JsonValue out = JsonValue::object();
  for (const auto& [key, at] : map) out[key] = format_rfc3339(at);
  return out;
}

}  // namespace

JsonValue due_reminder_to_json(const DueReminder& reminder) { return record_to_json(reminder); }

// A reminder's identity for one firing, made of the uid and the fire time's whole seconds: uid "a"
// firing at 1700 seconds gives "a@1700". The same task firing at another time gets a different
// key.
std::string fired_key(const std::string& uid, Instant fire_time) {
  return uid + "@" + std::to_string(fire_time.seconds);
}

// An absent `since` is written as null, which alarm_state_from_json reads back as none through
// fields.optional.
std::string alarm_state_to_json(const AlarmState& state) {
  JsonValue out = JsonValue::object();
  out["since"] = state.since ? JsonValue(format_rfc3339(*state.since)) : JsonValue(nullptr);
  out["fired"] = instant_map_json(state.fired);
  out["snoozed"] = instant_map_json(state.snoozed);
  return to_json_text(out);
}

// JsonFields gathers field errors as it goes, and fields.ok() is checked only after all three
// reads, so any bad field refuses the whole state. A missing `since` gives none, and a missing
// `fired` or `snoozed` gives an empty map.
Result<AlarmState> alarm_state_from_json(std::string_view text) {
  Result<JsonValue> parsed = parse_json_strict(text);
  if (!parsed.ok()) return std::move(parsed).error();
  if (Status s = expect_object(*parsed, "struct AlarmState"); !s.ok()) return std::move(s).error();
  JsonFields fields(*parsed, "struct AlarmState");
  AlarmState state;
  state.since = fields.optional("since", read_instant);
  state.fired = fields.value_or("fired", read_instant_map, std::map<std::string, Instant>{});
  state.snoozed = fields.value_or("snoozed", read_instant_map, std::map<std::string, Instant>{});
  if (!fields.ok()) return fields.error();
  return state;
}

// Any failure, whether the file is missing, unreadable, over kReminderStateMaxBytes or does not
// parse, gives a fresh empty state with nothing logged or reported.
AlarmState load_alarm_state(const std::filesystem::path& path) {
  Result<std::string> text = read_file(path, kReminderStateMaxBytes);
  if (!text.ok()) return AlarmState{};
  return alarm_state_from_json(*text).value_or(AlarmState{});
}

// Unlike load_alarm_state, this tells the cases apart. A missing file gives a fresh state with no
// notice. An unreadable or unparsable file is set aside, and a notice tells the user that shown
// reminders may show again and snoozes ended.
AlarmStateRead open_alarm_state(const std::filesystem::path& path) {
  AlarmStateRead out;
  Result<std::string> text = read_file(path, kReminderStateMaxBytes);
  if (!text.ok() && text.error().is(CoreError::Kind::NotFound)) return out;
  Result<AlarmState> state = text.ok() ? alarm_state_from_json(*text) : Result<AlarmState>(text.error());
  // Releases the file's text now that it is parsed; nothing below needs it.
  text = std::string();
  if (state.ok()) {
    out.state = std::move(state).value();
    return out;
  }
  // The reason is either the read error or the parse error, so the notice and the set-aside log
  // name the actual cause.
  const std::string& reason = state.error().text;
  const SetAside aside =
      set_aside_corrupt(path, log_target::alarms, "reminder state", reason, "; it is replaced at the next save");
  const std::string start = "Your reminders' state could not be read (" + reason +
                            "), so it started afresh: a reminder already shown may show again, and snoozes ended.";
  // The notice depends on whether set_aside_corrupt kept a copy: it names the kept path, or else
  // the original path and why it could not be moved.
  out.notice = aside.kept ? start + " The file was kept as " + aside.kept->string() + "."
                          : start + " The file " + path.string() + " could not be kept aside (" + aside.error +
                                ") and is replaced at the next save.";
  return out;
}

// A failed write is only logged; the in-memory state is unchanged, so the next save writes it
// again.
void save_alarm_state(const AlarmState& state, const std::filesystem::path& path) {
  if (Status written = write_atomic(path, alarm_state_to_json(state)); !written.ok()) {
    log_warn(log_target::alarms, "saving reminder state failed: {}", core_error_message(written.error()));
  }
}

// Minutes are clamped to the range 1 to kMaxSnoozeMinutes, so 0 becomes 1. Ten minutes gives until
// = now + 600 seconds. The function returns true only when the snooze map changes: a new uid, or a
// different end time. Snoozing again to the same end time returns false, so no save follows.
bool snooze_reminder(AlarmState& state, const std::string& uid, std::uint32_t minutes, Instant now) {
  minutes = std::clamp<std::uint32_t>(minutes, 1, kMaxSnoozeMinutes);
  const Instant until = add_seconds(now, static_cast<std::int64_t>(minutes) * 60);
  auto [it, added] = state.snoozed.try_emplace(uid, until);
  if (added) return true;
  if (it->second == until) return false;
  it->second = until;
  return true;
}

std::vector<DueReminder> run_reminder_check(AlarmState& state, const std::filesystem::path& path, Instant now,
                                            std::optional<std::int64_t> default_reminder, const TaskMap& tasks,
                                            const std::vector<TaskList>& lists) {
  // The state is saved when collect_due_reminders changed it, or when it found due reminders.
  DueReminders result = collect_due_reminders(state, now, default_reminder, tasks, lists);
  if (result.state_changed || !result.due.empty()) save_alarm_state(state, path);
  return std::move(result.due);
}

void snooze_and_save(AlarmState& state, const std::filesystem::path& path, const std::string& uid,
                     std::uint32_t minutes, Instant now) {
  // Saves only when snooze_reminder reports a change.
  if (snooze_reminder(state, uid, minutes, now)) save_alarm_state(state, path);
}

}  // namespace tasks_core
