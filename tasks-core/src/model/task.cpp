/*
 * Builds the UI's Task record from the iCalendar text of one stored object and compares tasks
 * field by field. task_from_entry parses the text, takes the VTODO that find_vtodo picks, and
 * reads each property through a small helper. Each helper falls back to empty, 0 or null when its
 * property is missing or unreadable, so only a parse failure or a missing VTODO makes the whole
 * call fail. same_task_content and carries_changes both look only at the fields a user edits.
 */
#include "model/task.hpp"

#include <charconv>
#include <limits>

#include "dates/dates.hpp"
#include "dates/recur.hpp"
#include "ical/ical.hpp"
#include "model/property_lookup.hpp"
#include "text/text.hpp"

namespace tasks_core {

namespace {

// A missing property gives an empty string. An existing one is unescaped but not trimmed.
std::string unescaped_or_empty(const Component& todo, std::string_view name) {
  const Property* property = find_property(todo, name);
  return property ? unescape_text(property->value) : std::string();
}

std::optional<DateValue> date_of(const Component& todo, std::string_view name) {
  const Property* property = find_property(todo, name);
  if (!property) return std::nullopt;
  return parse_date_property(*property);
}

// Keeps the value's own ISO form (whole day, floating or zoned). utc_iso_of, below, converts it to
// the UTC instant instead.
std::optional<std::string> iso_of(const Component& todo, std::string_view name) {
  const std::optional<DateValue> value = date_of(todo, name);
  if (!value) return std::nullopt;
  return date_to_iso(*value);
}

std::optional<std::string> utc_iso_of(const Component& todo, std::string_view name) {
  const std::optional<DateValue> value = date_of(todo, name);
  if (!value) return std::nullopt;
  return utc_iso_text(*value);
}

TaskStatus status_of(const Component& todo) {
  const Property* status = find_property(todo, "STATUS");
  // Without STATUS, a COMPLETED timestamp alone marks the task done. An unknown STATUS word counts
  // as NeedsAction.
  if (!status) return find_property(todo, "COMPLETED") ? TaskStatus::Completed : TaskStatus::NeedsAction;
  const std::string_view word = trim(status->value);
  if (ascii_iequals(word, "IN-PROCESS")) return TaskStatus::InProcess;
  if (ascii_iequals(word, "COMPLETED")) return TaskStatus::Completed;
  if (ascii_iequals(word, "CANCELLED")) return TaskStatus::Cancelled;
  return TaskStatus::NeedsAction;
}

// An optional sign ("+", or "-" when `allow_minus`), then decimal digits only; nothing on overflow.
template <class Int>
std::optional<Int> read_decimal(std::string_view text, bool allow_minus) {
  // A leading '+' is removed from the text itself, because from_chars does not accept it. A '-' is
  // left in place for from_chars to read. Examples: "+12" gives 12, "-5" gives -5 only when
  // allow_minus is set, and "+-5" or "1 2" give nothing.
  const bool plus = !text.empty() && text.front() == '+';
  const bool minus = allow_minus && !text.empty() && text.front() == '-';
  if (plus) text.remove_prefix(1);
  const std::string_view digits = text.substr(minus ? 1 : 0);
  if (digits.empty()) return std::nullopt;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  Int value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::uint8_t priority_of(const Component& todo) {
  const Property* priority = find_property(todo, "PRIORITY");
  if (!priority) return 0;
  const auto value = read_decimal<std::uint64_t>(trim(priority->value), false);
  // Values from 10 to 255 are clamped to 9 ("12" gives 9). Values above 255 count as unreadable
  // and give 0 ("300" gives 0).
  if (!value || *value > 255) return 0;
  return static_cast<std::uint8_t>(*value > 9 ? 9 : *value);
}

std::optional<std::string> parent_of(const Component& todo) {
  for (const Property& property : todo.properties) {
    // Only the first parent-type RELATED-TO counts. If it is blank the task has no parent, even
    // when a later link carries a UID.
    if (!ascii_iequals(property.name, "RELATED-TO") || !names_parent(property)) continue;
    const std::string value = unescape_text(property.value);
    const std::string_view trimmed = trim(value);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
  }
  return std::nullopt;
}

std::optional<std::string> rrule_of(const Component& todo) {
  const Property* rrule = find_property(todo, "RRULE");
  if (!rrule) return std::nullopt;
  std::string text(trim(rrule->value));
  // The ";FROM=COMPLETION" marker is appended to the rule text when the task repeats from
  // completion, so the UI receives one string. stored_rule in the edit code splits the marker off
  // again.
  if (repeats_from_completion(todo) && !split_from_completion(text).from_completion) text += ";FROM=COMPLETION";
  return text;
}

std::optional<std::int64_t> sort_order_of(const Component& todo) {
  const Property* order = find_property(todo, "X-APPLE-SORT-ORDER");
  if (!order) return std::nullopt;
  // Signed decimal only. Overflow or any other character gives no sort order.
  return read_decimal<std::int64_t>(trim(order->value), true);
}

std::optional<std::uint32_t> planned_minutes_of(const Component& todo) {
  const Property* duration = find_property(todo, "X-QUORVEL-PLANNED-DURATION");
  if (!duration) return std::nullopt;
  return duration_minutes(duration->value);
}

}  // namespace

Result<Task> task_from_entry(std::string_view href, std::string_view list_id, std::string_view ics, bool pending) {
  Result<Component> calendar = parse_ical(ics);
  if (!calendar.ok()) return std::move(calendar).error();
  const std::optional<std::size_t> index = find_vtodo(*calendar);
  // Parse errors are passed on as they are. A calendar without a VTODO becomes ModelError::NoTask.
  if (!index) return CoreError::from_model(ModelError::no_task());
  const Component& todo = calendar->components[*index];

  Task task;
  task.id = std::string(href);
  task.uid = unescaped_or_empty(todo, "UID");
  task.list_id = std::string(list_id);
  task.summary = unescaped_or_empty(todo, "SUMMARY");
  task.description = unescaped_or_empty(todo, "DESCRIPTION");
  task.status = status_of(todo);
  // Cancelled tasks also count as completed for the UI.
  task.completed = task.status == TaskStatus::Completed || task.status == TaskStatus::Cancelled;
  task.completed_at = iso_of(todo, "COMPLETED");
  task.priority = priority_of(todo);
  task.due = iso_of(todo, "DUE");
  task.start = iso_of(todo, "DTSTART");
  task.categories = categories_of(todo);
  task.parent_uid = parent_of(todo);
  task.rrule = rrule_of(todo);
  task.created = iso_of(todo, "CREATED");
  task.modified = iso_of(todo, "LAST-MODIFIED");
  task.sort_order = sort_order_of(todo);
  // Only VALARMs directly below the VTODO are read, in their order. Alarms that
  // reminder_from_alarm rejects are skipped.
  for (const Component& child : todo.components) {
    if (!ascii_iequals(child.name, "VALARM")) continue;
    if (std::optional<Reminder> reminder = reminder_from_alarm(child)) task.reminders.push_back(std::move(*reminder));
  }
  task.planned = utc_iso_of(todo, "X-QUORVEL-PLANNED");
  task.planned_minutes = planned_minutes_of(todo);
  task.snoozed_until = utc_iso_of(todo, "X-QUORVEL-SNOOZED-UNTIL");
  task.pending = pending;
  return task;
}

std::string uid_of_text(std::string_view ics) {
  // The href and list id are placeholders, because only the UID is used. Any failure gives an
  // empty string.
  auto task = task_from_entry("/", "/", ics, false);
  return task.ok() ? task->uid : std::string();
}

bool same_task_content(const Task& a, const Task& b) {
  return a.summary == b.summary && a.description == b.description && a.status == b.status &&
         a.completed == b.completed && a.priority == b.priority && a.due == b.due && a.start == b.start &&
         a.categories == b.categories && a.parent_uid == b.parent_uid && a.rrule == b.rrule &&
         a.reminders == b.reminders && a.planned == b.planned && a.planned_minutes == b.planned_minutes &&
         a.snoozed_until == b.snoozed_until;
}

bool carries_changes(const Task& base, const Task& changed, const Task& other) {
  // A field passes when changed left it as base had it, or when other holds changed's value.
  // Example: base summary "A", changed "B". The check passes when other has "B" and fails when it
  // has "C". A field changed left alone may differ in other freely.
  const auto kept = [&](auto field) { return changed.*field == base.*field || other.*field == changed.*field; };
  return kept(&Task::summary) && kept(&Task::description) && kept(&Task::status) && kept(&Task::completed) &&
         kept(&Task::priority) && kept(&Task::due) && kept(&Task::start) && kept(&Task::categories) &&
         kept(&Task::parent_uid) && kept(&Task::rrule) && kept(&Task::reminders) && kept(&Task::planned) &&
         kept(&Task::planned_minutes) && kept(&Task::snoozed_until);
}

}  // namespace tasks_core
