// Writing a TaskPatch into a VTODO, step by step in a fixed order.
#include "model/task_edit.hpp"

#include <string>
#include <vector>

#include "dates/recur.hpp"
#include "model/property_lookup.hpp"
#include "model/reminders.hpp"
#include "text/text.hpp"

namespace tasks_core {

namespace {

// Wraps the refused text in ModelError::invalid_date, so the error names the text the caller sent.
CoreError invalid_date(const std::string& text) { return CoreError::from_model(ModelError::invalid_date(text)); }

// The date texts of a VTODO have four-digit years. A value outside the years 0 to 9999 (an offset
// can carry "0000-01-01T00:00:00+01:00" into the year before) would be written in a form that no
// longer reads, so it is refused like an unreadable text.
bool fits_date_text(const DateValue& value) {
  const int year = static_cast<int>(value.ymd().year());
  return year >= 0 && year <= 9999;
}

std::optional<DateValue> readable_date(const Component& todo, std::string_view name) {
  const Property* property = find_property(todo, name);
  if (!property) return std::nullopt;
  return parse_date_property(*property);
}

void apply_description(Component& todo, const Patch<std::string>& description) {
  if (description.is_keep()) return;
  // Only trailing whitespace is removed; leading indentation is kept. Setting a blank text and
  // clearing both remove the property.
  const std::string_view text = description.is_set() ? trim_end(description.value()) : std::string_view();
  if (text.empty()) {
    remove_properties(todo, "DESCRIPTION");
  } else {
    set_text_property(todo, "DESCRIPTION", text);
  }
}

void apply_categories(Component& todo, const std::vector<std::string>& categories) {
  // The list replaces all existing CATEGORIES lines. Blank entries are dropped, and an all-blank
  // list leaves no CATEGORIES at all.
  remove_properties(todo, "CATEGORIES");
  std::vector<std::string> kept;
  for (const std::string& entry : categories) {
    const std::string_view trimmed = trim(entry);
    if (!trimmed.empty()) kept.emplace_back(trimmed);
  }
  if (!kept.empty()) todo.properties.push_back(Property{"CATEGORIES", {}, join_categories(kept)});
}

void apply_parent(Component& todo, const Patch<std::string>& parent) {
  if (parent.is_keep()) return;
  auto& props = todo.properties;
  // Every parent-type RELATED-TO is removed, while links with other RELTYPEs stay. Clearing, or
  // setting a blank UID, leaves the task with no parent.
  std::erase_if(props, [](const Property& p) { return ascii_iequals(p.name, "RELATED-TO") && names_parent(p); });
  if (!parent.is_set()) return;
  const std::string_view uid = trim(parent.value());
  if (!uid.empty()) props.push_back(Property{"RELATED-TO", {Param{"RELTYPE", {"PARENT"}}}, escape_text(uid)});
}

// DUE or DTSTART from an ISO text; DUE also drops DURATION.
Status apply_date(Component& todo, std::string_view name, const Patch<std::string>& date) {
  if (date.is_keep()) return {};
  if (date.is_clear()) {
    remove_properties(todo, name);
    return {};
  }
  const std::optional<DateValue> value = parse_iso_date(date.value());
  // The year check refuses values that would be written in a form the reader no longer accepts.
  if (!value || !fits_date_text(*value)) return invalid_date(date.value());
  set_property(todo, date_property(name, *value));
  // Per RFC 5545, DUE and DURATION may not both appear in a VTODO.
  if (name == "DUE") remove_properties(todo, "DURATION");
  return {};
}

// The rule text as stored: trimmed, without "RRULE:" prefixes and the program's FROM=COMPLETION part.
struct StoredRule {
  std::string text;
  bool from_completion = false;
};

StoredRule stored_rule(const Patch<std::string>& rrule) {
  // A clear gives an empty rule, which apply_rule turns into removal. The FROM=COMPLETION part is
  // split off before any "RRULE:" prefixes are stripped.
  const SplitRule split = split_from_completion(rrule.is_set() ? trim(rrule.value()) : std::string_view());
  std::string_view rest = trim(split.rule);
  while (rest.substr(0, 6) == "RRULE:") rest.remove_prefix(6);
  return {std::string(rest), split.from_completion};
}

// The rule text goes into its content line unescaped, so a control character (a line break above
// all) would split the line and corrupt the object.
Status check_rule_text(const Patch<std::string>& rrule) {
  // Clear and keep patches carry no text, so they always pass. This runs before the working copy
  // is made.
  if (!rrule.is_set() || !has_control_chars(trim(rrule.value()))) return {};
  return CoreError::invalid("The repeat rule must not contain control characters");
}

void apply_rule(Component& todo, const Patch<std::string>& rrule, Instant now) {
  if (rrule.is_keep()) return;
  const StoredRule rule = stored_rule(rrule);
  // Without a rule, the repeat-from marker would have nothing to qualify, so both go together.
  if (rule.text.empty()) {
    remove_properties(todo, "RRULE");
    remove_properties(todo, "X-QUORVEL-REPEAT-FROM");
    return;
  }
  set_property(todo, Property{"RRULE", {}, rule.text});
  if (rule.from_completion) {
    set_property(todo, Property{"X-QUORVEL-REPEAT-FROM", {}, "COMPLETION"});
  } else {
    remove_properties(todo, "X-QUORVEL-REPEAT-FROM");
  }
  // A repeating task needs a date to count from.
  if (!find_property(todo, "DUE") && !find_property(todo, "DTSTART")) {
    // This runs after the date steps, so a DUE or DTSTART set by the same patch is counted.
    // Without either date, the task is due today as a whole day in local time.
    set_property(todo, date_property("DUE", DateValue::whole_day(local_date(now))));
  }
}

Status apply_reminders(Component& todo, const std::vector<Reminder>& reminders) {
  std::vector<WantedReminder> wanted;
  for (const Reminder& reminder : reminders) {
    if (const auto* relative = reminder.as_relative()) {
      // Relative reminders beyond 366 days either way are dropped without an error.
      if (relative->offset >= -kMaxReminderOffset && relative->offset <= kMaxReminderOffset) {
        wanted.push_back({reminder, false});
      }
      continue;
    }
    const std::optional<DateValue> at = parse_iso_date(trim(reminder.as_absolute()->at));
    // An absolute reminder is normalised to UTC ISO text, the same form reminder_from_alarm
    // produces, so an unchanged alarm still matches. Unreadable texts and out-of-range years are
    // dropped.
    if (at && fits_date_text(DateValue::utc(date_to_utc(*at)))) {
      wanted.push_back({Reminder::absolute(utc_iso_text(*at)), false});
    }
  }

  std::vector<Component> kept;
  // Non-alarm components and alarms matching a free entry are kept in order; every other reminder
  // alarm is removed. Example: existing -PT15M and -PT1H against wanted [-PT15M, at start]. The
  // -PT15M alarm stays, -PT1H goes, and one new alarm is built below.
  for (Component& child : todo.components) {
    if (keep_alarm(wanted, child)) kept.push_back(std::move(child));
  }
  todo.components = std::move(kept);

  // SUMMARY has already been patched at this point, so new alarms take the new title. Kept alarms
  // keep their old DESCRIPTION.
  const Property* summary = find_property(todo, "SUMMARY");
  const std::string title = summary ? unescape_text(summary->value) : std::string();
  for (const WantedReminder& entry : wanted) {
    if (entry.used_up) continue;
    Result<Component> alarm = build_alarm(entry.reminder, title);
    if (!alarm.ok()) return std::move(alarm).error();
    todo.components.push_back(std::move(alarm).value());
  }
  return {};
}

// The planned start and the snooze time are stored as UTC instants; a planned start must have a time.
Status apply_instant(Component& todo, std::string_view name, const Patch<std::string>& text, bool allow_whole_day) {
  if (text.is_keep()) return {};
  if (text.is_clear()) {
    remove_properties(todo, name);
    return {};
  }
  const std::optional<DateValue> value = parse_iso_date(text.value());
  // Only the snooze time may be a whole day. A planned start without a time is refused.
  if (!value || (!allow_whole_day && value->kind() == DateValue::Date)) return invalid_date(text.value());
  const DateValue at = DateValue::utc(date_to_utc(*value));
  // The year is checked after conversion, because the UTC instant is what gets written.
  if (!fits_date_text(at)) return invalid_date(text.value());
  set_property(todo, date_property(name, at));
  return {};
}

void apply_planned_minutes(Component& todo, const Patch<std::uint32_t>& minutes) {
  if (minutes.is_keep()) return;
  // Zero removes the duration as clearing does. The value is written in minutes only: 90 gives
  // "PT90M".
  if (minutes.is_set() && minutes.value() != 0) {
    set_property(todo, Property{"X-QUORVEL-PLANNED-DURATION", {}, "PT" + std::to_string(minutes.value()) + "M"});
  } else {
    remove_properties(todo, "X-QUORVEL-PLANNED-DURATION");
  }
}

std::string_view status_word(TaskStatus status) {
  switch (status) {
    case TaskStatus::NeedsAction:
      return "NEEDS-ACTION";
    case TaskStatus::InProcess:
      return "IN-PROCESS";
    case TaskStatus::Completed:
      return "COMPLETED";
    case TaskStatus::Cancelled:
      return "CANCELLED";
  }
  // Reached only for a value outside the enum.
  return "NEEDS-ACTION";
}

// True when the task moved on to its next occurrence instead.
Result<bool> apply_status(Component& todo, TaskStatus status, Instant now) {
  if (status == TaskStatus::Completed || status == TaskStatus::Cancelled) {
    // When advance_repeating_task reports that the task moved to its next occurrence, the status
    // is left as it is and true goes back to the caller. Errors are passed on.
    Result<bool> moved = advance_repeating_task(todo, now);
    if (!moved.ok() || *moved) return moved;
  }
  set_property(todo, Property{"STATUS", {}, std::string(status_word(status))});
  switch (status) {
    case TaskStatus::NeedsAction:
      remove_properties(todo, "COMPLETED");
      remove_properties(todo, "PERCENT-COMPLETE");
      break;
    case TaskStatus::Completed:
      set_property(todo, Property{"COMPLETED", {}, utc_stamp(now)});
      set_property(todo, Property{"PERCENT-COMPLETE", {}, "100"});
      break;
    case TaskStatus::InProcess:
    // PERCENT-COMPLETE is left untouched here, unlike NeedsAction, which removes it.
    case TaskStatus::Cancelled:
      remove_properties(todo, "COMPLETED");
      break;
  }
  return false;
}

// Keeps the start from lying after the due date, and of the same kind (whole day or time).
void keep_start_before_due(Component& todo) {
  const std::optional<DateValue> due = readable_date(todo, "DUE");
  const std::optional<DateValue> stored = readable_date(todo, "DTSTART");
  if (!due || !stored) return;
  DateValue start = *stored;
  const bool due_is_day = due->kind() == DateValue::Date;
  if (due_is_day != (start.kind() == DateValue::Date)) {
    // A start whose kind differs from the due date's is converted first. Example: a due date
    // without time and a start with a time give a whole-day start on the start's local date. If
    // that start then lies after the due date, it becomes the due date itself.
    start = due_is_day ? DateValue::whole_day(local_date(start)) : DateValue::utc(date_to_utc(start));
  }
  if (date_to_utc(start) > date_to_utc(*due)) start = *due;
  // The property is written only when the value changed, so an untouched start keeps its stored
  // form, such as its TZID.
  if (start.kind() != stored->kind() || start.seconds() != stored->seconds()) {
    set_property(todo, date_property("DTSTART", start));
  }
}

std::optional<std::string> moved_date(const Component& todo) {
  const Property* date = find_property(todo, "DUE");
  // DUE is preferred, with DTSTART as the fallback. This is the date the caller reports for the
  // next occurrence.
  if (!date) date = find_property(todo, "DTSTART");
  if (!date) return std::nullopt;
  const std::optional<DateValue> value = parse_date_property(*date);
  if (!value) return std::nullopt;
  return date_to_iso(*value);
}

Result<std::optional<std::string>> apply_steps(Component& todo, const TaskPatch& patch, Instant now) {
  // Steps run in a set order. The summary comes before the reminders so new alarms get the new
  // title, and the dates come before the rule so the default DUE is added only when still missing.
  if (patch.summary) set_text_property(todo, "SUMMARY", trim(*patch.summary));
  apply_description(todo, patch.description);
  if (patch.priority) {
    if (*patch.priority == 0) {
      remove_properties(todo, "PRIORITY");
    } else {
      // Values above 9 are clamped to 9, and 0 removes PRIORITY.
      const int digit = *patch.priority > 9 ? 9 : *patch.priority;
      set_property(todo, Property{"PRIORITY", {}, std::to_string(digit)});
    }
  }
  if (patch.categories) apply_categories(todo, *patch.categories);
  apply_parent(todo, patch.parent_uid);
  if (patch.sort_order) set_property(todo, Property{"X-APPLE-SORT-ORDER", {}, std::to_string(*patch.sort_order)});
  if (Status s = apply_date(todo, "DUE", patch.due); !s.ok()) return std::move(s).error();
  if (Status s = apply_date(todo, "DTSTART", patch.start); !s.ok()) return std::move(s).error();
  apply_rule(todo, patch.rrule, now);
  if (patch.reminders) {
    if (Status s = apply_reminders(todo, *patch.reminders); !s.ok()) return std::move(s).error();
  }
  if (Status s = apply_instant(todo, "X-QUORVEL-PLANNED", patch.planned, false); !s.ok()) return std::move(s).error();
  if (Status s = apply_instant(todo, "X-QUORVEL-SNOOZED-UNTIL", patch.snoozed_until, true); !s.ok()) {
    return std::move(s).error();
  }
  apply_planned_minutes(todo, patch.planned_minutes);
  bool moved = false;
  // Status runs after all date steps, so advancing a repeating task counts from the patched dates.
  if (patch.status) {
    Result<bool> status = apply_status(todo, *patch.status, now);
    if (!status.ok()) return std::move(status).error();
    moved = *status;
  }
  // This runs last, so it sees the final DUE and DTSTART, including dates moved by advancing.
  keep_start_before_due(todo);
  // An empty optional means the task did not move. Otherwise the text is the new occurrence's
  // date, or empty when there is no readable date.
  if (!moved) return std::optional<std::string>();
  return moved_date(todo);
}

}  // namespace

Result<std::optional<std::string>> apply_task_patch(Component& todo, const TaskPatch& patch, Instant now) {
  if (Status s = check_rule_text(patch.rrule); !s.ok()) return std::move(s).error();
  // Work on a copy so that a failing step leaves the stored component untouched.
  Component edited = todo;
  Result<std::optional<std::string>> result = apply_steps(edited, patch, now);
  if (!result.ok()) return result;
  // A task the reader would refuse once written is never stored: the edit fails instead.
  if (Status s = check_line_lengths(edited); !s.ok()) return std::move(s).error();
  todo = std::move(edited);
  // On success the result carries the moved date from apply_steps, if the task moved.
  return result;
}

}  // namespace tasks_core
