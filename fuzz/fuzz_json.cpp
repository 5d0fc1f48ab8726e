// Fuzzes the strict JSON reader, its writer and the typed value readers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "json/json_strict.hpp"
#include "model/events.hpp"
#include "model/model_json.hpp"
#include "reminders/due_reminders.hpp"
#include "settings/settings.hpp"

using namespace tasks_core;

namespace {

bool writable_in_utc(Instant at) {
  constexpr std::int64_t kFirst = -62167219200;  // 0000-01-01T00:00:00Z
  constexpr std::int64_t kLast = 253402300799;   // 9999-12-31T23:59:59Z
  return at.seconds >= kFirst && at.seconds <= kLast;
}

bool writable_in_utc(const AlarmState& state) {
  if (state.since && !writable_in_utc(*state.since)) return false;
  for (const auto& entries : {&state.fired, &state.snoozed}) {
    for (const auto& [key, at] : *entries) {
      if (!writable_in_utc(at)) return false;
    }
  }
  return true;
}

void read_as_everything(const JsonValue& value) {
  (void)read_string(value);
  (void)read_bool(value);
  (void)read_u8(value);
  (void)read_u32(value);
  (void)read_u64(value);
  (void)read_i64(value);
  (void)read_string_list(value);
  (void)read_unit_variant(value, "a task status (needs-action, in-process, completed or cancelled)",
                          {"needsAction", "completed", "inProcess", "cancelled"});
  (void)json_unexpected(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The settings file: what reads is written to text that reads to the same settings.
  if (Result<Settings> settings = settings_from_json(text)) {
    Result<Settings> again = settings_from_json(settings_to_json(*settings));
    FUZZ_CHECK(again.ok() && *again == *settings, "settings read back from their own text");
  }

  // The reminder state file, likewise, for instants RFC 3339 can write in UTC. The reader takes any
  // offset, so "0000-01-01T00:00:00+01:00" reads as an instant of the year before, which is then
  // written with a signed year that no longer reads; the file falls back to the empty state.
  Result<AlarmState> state = alarm_state_from_json(text);
  if (state && writable_in_utc(*state)) {
    Result<AlarmState> again = alarm_state_from_json(alarm_state_to_json(*state));
    FUZZ_CHECK(again.ok() && *again == *state, "the reminder state reads back from its own text");
  }

  Result<JsonValue> value = parse_json_strict(text);
  if (!value) {
    FUZZ_CHECK(value.error().kind == CoreError::Kind::Invalid, "reader errors are Invalid");
    FUZZ_CHECK(!value.error().text.empty(), "reader errors say what is wrong");
    return 0;
  }

  // What was read is written and reads back to the same value, compact and indented.
  for (int indent : {-1, 2}) {
    const std::string written = to_json_text(*value, indent);
    Result<JsonValue> again = parse_json_strict(written);
    FUZZ_CHECK(again.ok(), "written JSON reads again");
    FUZZ_CHECK(*again == *value, "written JSON reads to the same value");
  }

  read_as_everything(*value);
  if (value->is_object() || value->is_array()) {
    int budget = 64;
    for (const JsonValue& element : *value) {
      if (--budget < 0) break;
      read_as_everything(element);
    }
  }
  if (Result<CalEvent> event = cal_event_from_json(*value)) {
    Result<CalEvent> again = cal_event_from_json(cal_event_to_json(*event));
    FUZZ_CHECK(again.ok() && *again == *event, "an event reads back from its JSON");
  }

  JsonFields fields(*value, "struct Fuzzed");
  (void)fields.optional("summary", read_string);
  (void)fields.nullable("priority", read_u8);
  (void)fields.value_or("sortOrder", read_i64, std::int64_t{0});
  (void)fields.required("listId", read_string);
  (void)fields.status();
  return 0;
}
