/*
 * Translates between task reminders and VALARM sub-components. reminder_from_alarm reads an alarm
 * into a Reminder, and build_alarm writes one back in a form that reads the same way. keep_alarm
 * matches existing alarms against a list of WantedReminder entries, marking each entry used once,
 * so an edit keeps the matching alarms and builds new ones only for entries left free.
 * parse_trigger and trigger_text convert TRIGGER durations to and from signed seconds, and
 * shift_absolute_alarms moves fixed-time triggers by whole days.
 */
#include "model/reminders.hpp"

#include <string>

#include "base/clock.hpp"
#include "model/property_lookup.hpp"
#include "text/text.hpp"

namespace tasks_core {

namespace {

// Duration units in seconds, shared by parse_trigger and trigger_text.
constexpr std::int64_t kWeek = 604'800;
constexpr std::int64_t kDay = 86'400;
constexpr std::int64_t kHour = 3'600;
constexpr std::int64_t kMinute = 60;

bool is_alarm(const Component& component) { return ascii_iequals(component.name, "VALARM"); }

// The instant of an ISO text as the reminder lists hold it; nothing when unreadable.
std::optional<Instant> instant_of(std::string_view iso_text) {
  const std::optional<DateValue> value = parse_iso_date(iso_text);
  if (!value) return std::nullopt;
  return date_to_utc(*value);
}

// Relative reminders match on offset and anchor. Absolute ones match on the instant rather than
// the text, so two spellings of the same instant count as one reminder.
bool same_reminder(const Reminder& wanted, const Reminder& found) {
  if (const auto* a = wanted.as_relative()) {
    const auto* b = found.as_relative();
    return b && a->offset == b->offset && a->related == b->related;
  }
  const auto* b = found.as_absolute();
  if (!b) return false;
  // Two unreadable texts count as the same instant.
  return instant_of(wanted.as_absolute()->at) == instant_of(b->at);
}

}  // namespace

// Converts the value to its instant first, so a whole-day or zoned value also comes out in the "Z"
// form that Reminder::Absolute holds.
std::string utc_iso_text(const DateValue& value) { return date_to_iso(DateValue::utc(date_to_utc(value))); }

std::optional<Reminder> reminder_from_alarm(const Component& alarm) {
  const Property* action = find_property(alarm, "ACTION");
  if (!action) return std::nullopt;
  const std::string_view action_word = trim(action->value);
  // The action word is trimmed and compared without case. Any other action, such as EMAIL, makes
  // the alarm a foreign one.
  if (!ascii_iequals(action_word, "AUDIO") && !ascii_iequals(action_word, "DISPLAY")) return std::nullopt;

  for (const Property& property : alarm.properties) {
    if (!ascii_iequals(property.name, "RELATED-TO")) continue;
    const auto reltype = first_param_value(property, "RELTYPE");
    // Every RELATED-TO is checked, not only the first, so a snooze marker anywhere hides the
    // alarm.
    if (reltype && ascii_iequals(*reltype, "SNOOZE")) return std::nullopt;  // a snooze copy
  }

  const Property* trigger = find_property(alarm, "TRIGGER");
  if (!trigger) return std::nullopt;
  const std::string_view value = trim(trigger->value);

  const auto value_type = first_param_value(*trigger, "VALUE");
  // An explicit VALUE=DATE-TIME always goes to the date reader below. Otherwise a value whose
  // first character after any run of signs is P is read as a duration. Example: "-PT15M" gives
  // -900 seconds anchored at Start, and the same trigger with RELATED=END gives Due. A text like
  // "+-P1D" passes this check but parse_trigger refuses it, so no reminder is made.
  if (!value_type || !ascii_iequals(*value_type, "DATE-TIME")) {
    const std::size_t first = value.find_first_not_of("+-");
    if (first != std::string_view::npos && (value[first] == 'P' || value[first] == 'p')) {
      const std::optional<std::int64_t> seconds = parse_trigger(value);
      if (!seconds) return std::nullopt;
      const auto related = related_param(*trigger);
      return Reminder::relative(*seconds, related && ascii_iequals(*related, "END") ? Related::Due : Related::Start);
    }
  }

  // Reached for VALUE=DATE-TIME, or for a value that does not look like a duration. The instant is
  // kept in UTC ISO text.
  const std::optional<DateValue> at = parse_date_property(*trigger);
  if (!at) return std::nullopt;
  return Reminder::absolute(utc_iso_text(*at));
}

std::optional<std::int64_t> parse_trigger(std::string_view text) {
  // The text is upper-cased, so lower-case designators such as "pt15m" are accepted.
  const std::string upper = ascii_upper(trim(text));
  std::string_view rest = upper;
  if (rest.empty()) return std::nullopt;

  bool negative = false;
  if (rest.front() == '-' || rest.front() == '+') {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty() || rest.front() != 'P') return std::nullopt;
  rest.remove_prefix(1);

  std::int64_t total = 0;
  std::int64_t digits = 0;
  bool have_digits = false;
  bool time_part = false;
  bool any_component = false;
  // Trace of "-P1DT2H": the D adds 1×86400, the T switches to time units, and the H adds 2×3600.
  // The total is 93600, returned as -93600. W and D are allowed only before the T, and H, M and S
  // only after it. Units are not checked for order or repetition, so "P1D1W" sums to 691200.
  for (const char c : rest) {
    if (c >= '0' && c <= '9') {
      if (__builtin_mul_overflow(digits, 10, &digits) || __builtin_add_overflow(digits, c - '0', &digits)) {
        return std::nullopt;
      }
      have_digits = true;
      continue;
    }
    if (c == 'T') {
      // A second T, or digits still waiting for their unit, make the text unreadable.
      if (time_part || have_digits) return std::nullopt;
      time_part = true;
      continue;
    }
    std::int64_t unit = 0;
    if (!time_part && c == 'W') {
      unit = kWeek;
    } else if (!time_part && c == 'D') {
      unit = kDay;
    } else if (time_part && c == 'H') {
      unit = kHour;
    } else if (time_part && c == 'M') {
      unit = kMinute;
    } else if (time_part && c == 'S') {
      unit = 1;
    } else {
      return std::nullopt;
    }
    if (!have_digits) return std::nullopt;
    std::int64_t seconds = 0;
    if (__builtin_mul_overflow(digits, unit, &seconds) || __builtin_add_overflow(total, seconds, &total)) {
      return std::nullopt;
    }
    digits = 0;
    have_digits = false;
    any_component = true;
  }
  // Trailing digits without a unit, or no unit at all ("P", "PT"), are refused.
  if (have_digits || !any_component) return std::nullopt;
  // total is never negative and never exceeds the int64 maximum, so negating it cannot overflow.
  return negative ? -total : total;
}

std::string trigger_text(std::int64_t seconds) {
  if (seconds == 0) return "PT0S";
  // The magnitude as unsigned, so that the most negative value has one too.
  std::uint64_t rest = seconds < 0 ? 0 - static_cast<std::uint64_t>(seconds) : static_cast<std::uint64_t>(seconds);
  std::string out = seconds < 0 ? "-P" : "P";
  // Whole weeks take the W form first: 1209600 gives "P2W", not "P14D".
  if (rest % kWeek == 0) return out + std::to_string(rest / kWeek) + "W";
  // Trace of 90061: it is not a whole week, so "P1D" is written and 3661 remains, giving
  // "P1DT1H1M1S". Exactly 86400 returns "P1D" with no T part.
  if (rest >= static_cast<std::uint64_t>(kDay)) {
    out += std::to_string(rest / kDay) + "D";
    rest %= kDay;
  }
  if (rest == 0) return out;
  out += "T";
  if (rest >= static_cast<std::uint64_t>(kHour)) out += std::to_string(rest / kHour) + "H";
  if (rest % kHour >= static_cast<std::uint64_t>(kMinute)) out += std::to_string(rest % kHour / kMinute) + "M";
  if (rest % kMinute != 0) out += std::to_string(rest % kMinute) + "S";
  return out;
}

Result<Component> build_alarm(const Reminder& reminder, std::string_view title) {
  // The UID is made first, so a missing random source fails before any alarm is built.
  Result<std::string> uid = new_uid();
  if (!uid.ok()) return std::move(uid).error();

  Component alarm;
  alarm.name = "VALARM";
  alarm.properties.push_back(Property{"UID", {}, std::move(uid).value()});
  alarm.properties.push_back(Property{"ACTION", {}, "DISPLAY"});
  const std::string_view description = trim(title);
  set_text_property(alarm, "DESCRIPTION", description.empty() ? std::string_view("Reminder") : description);

  if (const auto* relative = reminder.as_relative()) {
    Property trigger{"TRIGGER", {}, trigger_text(relative->offset)};
    // Start is written without RELATED, which reminder_from_alarm reads back as Start by default,
    // so both kinds survive a write and a re-read.
    if (relative->related == Related::Due) trigger.params.push_back(Param{"RELATED", {"END"}});
    alarm.properties.push_back(std::move(trigger));
  } else {
    const std::optional<Instant> at = instant_of(reminder.as_absolute()->at);
    // An absolute reminder whose text cannot be read gets the current time as its trigger.
    Property trigger = date_property("TRIGGER", DateValue::utc(at ? *at : Instant::from_time_point(now())));
    set_param(trigger, "VALUE", "DATE-TIME");
    alarm.properties.push_back(std::move(trigger));
  }
  return alarm;
}

bool keep_alarm(std::vector<WantedReminder>& wanted, const Component& component) {
  // Components that are not alarms, and alarms that are not reminders, always survive.
  if (!is_alarm(component)) return true;
  const std::optional<Reminder> found = reminder_from_alarm(component);
  if (!found) return true;
  // Only free entries can match. With two identical alarms and one wanted entry, the first alarm
  // uses the entry up and the second one is dropped.
  for (WantedReminder& entry : wanted) {
    if (!entry.used_up && same_reminder(entry.reminder, *found)) {
      entry.used_up = true;
      return true;
    }
  }
  return false;
}

void shift_absolute_alarms(std::vector<Component>& components, std::int64_t days) {
  if (days == 0) return;
  for (Component& alarm : components) {
    if (!is_alarm(alarm)) continue;
    const std::optional<Reminder> reminder = reminder_from_alarm(alarm);
    if (!reminder || !reminder->as_absolute()) continue;
    const Property* old_trigger = find_property(alarm, "TRIGGER");
    // reminder_from_alarm has just read this alarm as absolute, so its TRIGGER exists.
    const std::optional<DateValue> at = parse_date_property(*old_trigger);
    if (!at) continue;

    // The trigger is rewritten as a UTC value. Its TZID and VALUE parameters are replaced, and any
    // other parameters are copied over.
    Property trigger = date_property("TRIGGER", shift_days(DateValue::utc(date_to_utc(*at)), days));
    set_param(trigger, "VALUE", "DATE-TIME");
    for (const Param& param : old_trigger->params) {
      if (!ascii_iequals(param.name, "TZID") && !ascii_iequals(param.name, "VALUE")) trigger.params.push_back(param);
    }
    set_property(alarm, std::move(trigger));
  }
}

Result<std::string> new_uid() {
  // An empty result from uuid_v4 is the only failure this code recognises.
  std::string uid = uuid_v4(true);
  if (uid.empty()) return CoreError::internal("No random source is available to make a new UID");
  return uid;
}

}  // namespace tasks_core
