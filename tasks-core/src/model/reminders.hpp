// Task reminders and their VALARM form: reading and building alarms, TRIGGER durations, new UIDs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "dates/dates.hpp"
#include "ical/ical.hpp"
#include "json/json_fields.hpp"

namespace tasks_core {

// The anchor of a relative reminder. Due is written as TRIGGER;RELATED=END, Start as a TRIGGER
// without RELATED.
enum class Related : std::uint8_t { Due = 0, Start = 1 };

template <>
struct EnumTexts<Related> {
  static constexpr std::string_view name = "Related";
  static constexpr std::string_view texts[] = {"due", "start"};
};

// A reminder as the UI sees it: a time relative to the due or start date, or a fixed instant.
struct Reminder {
  struct Relative {
    std::int64_t offset = 0;  // seconds; negative = before the anchor
    Related related = Related::Due;
    bool operator==(const Relative&) const = default;
  };
  struct Absolute {
    std::string at;  // an instant in the UTC ISO form "%Y-%m-%dT%H:%M:%SZ"
    bool operator==(const Absolute&) const = default;
  };

  std::variant<Relative, Absolute> value = Relative{};

  static Reminder relative(std::int64_t offset, Related related) { return {Relative{offset, related}}; }
  static Reminder absolute(std::string at) { return {Absolute{std::move(at)}}; }

  const Relative* as_relative() const { return std::get_if<Relative>(&value); }
  const Absolute* as_absolute() const { return std::get_if<Absolute>(&value); }

  // Same kind with equal offset and anchor, or equal `at` text.
  bool operator==(const Reminder&) const = default;
};

// A reminder's JSON object is that of its kind: {"offset", "related"} or {"at"}.
constexpr auto field_list(const Reminder::Relative*) {
  using enum FieldUse;
  return fields("Relative", Field{"offset", &Reminder::Relative::offset, required},
                Field{"related", &Reminder::Relative::related, required});
}

constexpr auto field_list(const Reminder::Absolute*) {
  using enum FieldUse;
  return fields("Absolute", Field{"at", &Reminder::Absolute::at, required});
}

// The instant of a date value (date_to_utc) in the UTC ISO form "%Y-%m-%dT%H:%M:%SZ".
std::string utc_iso_text(const DateValue& value);

// A relative reminder may lie at most this far (366 days) before or after its anchor.
inline constexpr std::int64_t kMaxReminderOffset = 31'622'400;

// The reminder of a VALARM, or nothing when it is not a reminder alarm (another action, a snooze
// copy, no or an unreadable TRIGGER). Such foreign alarms are kept untouched and not shown.
std::optional<Reminder> reminder_from_alarm(const Component& alarm);

// Reads a TRIGGER duration ("-P1DT2H", "PT15M", "P1W") as signed seconds; nothing when unreadable
// or beyond the 64-bit range.
std::optional<std::int64_t> parse_trigger(std::string_view text);
// Writes signed seconds as a duration: "PT0S", "-PT15M", "P2W", "P1DT1H1M1S".
std::string trigger_text(std::int64_t seconds);

// A new VALARM for a reminder: UID, ACTION:DISPLAY, DESCRIPTION (the trimmed title, or "Reminder"),
// TRIGGER. Fails only when no random source is available for its UID.
Result<Component> build_alarm(const Reminder& reminder, std::string_view title);

// One entry of the reminders an edit wants, used up once an existing alarm has matched it.
struct WantedReminder {
  Reminder reminder;
  bool used_up = false;
};

// Whether a sub-component of a VTODO survives an edit of the reminders: anything that is not a
// reminder alarm stays; a reminder alarm stays when it equals a wanted entry that is still free,
// and that entry is then used up.
bool keep_alarm(std::vector<WantedReminder>& wanted, const Component& component);

// Moves every fixed-time reminder alarm among the sub-components by whole days, keeping its local
// wall-clock time.
void shift_absolute_alarms(std::vector<Component>& components, std::int64_t days);

// A new random UID: an upper-case version-4 UUID in its 36-character hyphenated form.
// CoreError::Internal when the system has no working random source.
Result<std::string> new_uid();

}  // namespace tasks_core
