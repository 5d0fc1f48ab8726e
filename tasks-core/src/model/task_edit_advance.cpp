// Completing or cancelling a repeating task: moving it on to its next occurrence.
#include <chrono>

#include "dates/recur.hpp"
#include "model/property_lookup.hpp"
#include "model/reminders.hpp"
#include "model/task_edit.hpp"
#include "text/text.hpp"

namespace tasks_core {

namespace {

namespace chr = std::chrono;

// A signed count of days through sys_days: a day three days later gives 3, and an earlier day
// gives a negative count.
std::int64_t days_between(chr::year_month_day from, chr::year_month_day to) {
  return (chr::sys_days{to} - chr::sys_days{from}).count();
}

// Goes through sys_days, so month and year ends roll over; a negative count moves back.
chr::year_month_day add_days(chr::year_month_day day, std::int64_t days) {
  return chr::year_month_day{chr::sys_days{day} + chr::days{days}};
}

// None when the property is missing; otherwise whatever parse_date_property makes of the
// property's text.
std::optional<DateValue> readable_date(const Component& todo, std::string_view name) {
  const Property* property = find_property(todo, name);
  if (!property) return std::nullopt;
  return parse_date_property(*property);
}

// Replaces the date property `name` with `value`, keeping the old property's extra parameters.
void set_date_carrying(Component& todo, std::string_view name, const DateValue& value) {
  // The old property is looked up before set_property replaces it, so its extra parameters can
  // still be carried.
  Property property = date_property(name, value);
  carry_params(property, find_property(todo, name));
  set_property(todo, std::move(property));
}

// True only when the rule parses and has a non-empty by_day, by_month_day or by_set_pos list; an
// unreadable rule counts as no selection.
bool has_day_selection(std::string_view rule_text) {
  const std::optional<RecurrenceRule> rule = parse_rrule(rule_text);
  return rule && (!rule->by_day.empty() || !rule->by_month_day.empty() || !rule->by_set_pos.empty());
}

}  // namespace

void carry_params(Property& property, const Property* old) {
  if (!old) return;
  // Old parameters are checked only against the new property's own ones, the first `own`, not
  // against those already carried, so an old name given twice is carried twice; an own parameter
  // with no values does not block it; names compare case-insensitively.
  const std::size_t own = property.params.size();
  for (const Param& param : old->params) {
    if (ascii_iequals(param.name, "VALUE") || ascii_iequals(param.name, "TZID")) continue;
    bool already = false;
    for (std::size_t i = 0; i < own; ++i) {
      const Param& mine = property.params[i];
      if (ascii_iequals(mine.name, param.name) && !mine.values.empty()) already = true;
    }
    if (!already) property.params.push_back(param);
  }
}

Result<bool> advance_repeating_task(Component& todo, Instant now) {
  const Property* rrule = find_property(todo, "RRULE");
  if (!rrule) return false;
  // The stored rule may carry the completion marker; `rule` is the text without it, and
  // stored_with_completion remembers it so that a rewritten RRULE can keep it.
  const SplitRule split = split_from_completion(trim(rrule->value));
  const std::string rule = split.rule;
  const bool stored_with_completion = split.from_completion;
  const bool from_completion = stored_with_completion || repeats_from_completion(todo);

  // DUE is preferred as the anchor; anchor_is_due later decides which property takes the next
  // date.
  std::optional<DateValue> anchor = readable_date(todo, "DUE");
  const bool anchor_is_due = anchor.has_value();
  if (!anchor) anchor = readable_date(todo, "DTSTART");
  if (!anchor) return false;

  const chr::year_month_day today = local_date(now);
  const chr::year_month_day anchor_day = local_date(*anchor);
  DateValue search_anchor = *anchor;
  chr::year_month_day not_before = today;
  // Counting from completion shifts the anchor to today, keeping its time of day, and searches
  // from tomorrow: a daily task due three days ago and completed today moves to tomorrow.
  // Otherwise the search starts today, so that task would move to today.
  if (from_completion) {
    search_anchor = shift_days(*anchor, days_between(anchor_day, today));
    not_before = add_days(today, 1);
  }

  Result<std::optional<Occurrence>> found = next_occurrence(rule, search_anchor, not_before);
  // Errors return before anything in the VTODO is written, which keeps the task unchanged on
  // failure.
  if (!found.ok()) return std::move(found).error();
  std::optional<Occurrence> next = std::move(found).value();
  // A rule that picks its days may land on the very day the task was due; then the occurrence
  // after that one is meant.
  if (from_completion && next && local_date(next->value) == anchor_day && has_day_selection(rule)) {
    Result<std::optional<Occurrence>> after_due = next_occurrence(rule, *anchor, add_days(anchor_day, 1));
    if (!after_due.ok()) return std::move(after_due).error();
    next = std::move(after_due).value();
  }
  // No next occurrence leaves the task untouched, and the caller gets false.
  if (!next) return false;

  // Local days from the old anchor to the new date, used to move DTSTART and fixed-time alarms by
  // the same amount: due moving from day 10 to day 17 gives 7, and a start on day 8 becomes day
  // 15.
  const std::int64_t days = days_between(anchor_day, local_date(next->value));
  if (anchor_is_due) {
    set_date_carrying(todo, "DUE", next->value);
    if (const std::optional<DateValue> start = readable_date(todo, "DTSTART")) {
      set_date_carrying(todo, "DTSTART", shift_days(*start, days));
    }
  } else {
    set_date_carrying(todo, "DTSTART", next->value);
  }

  // next_occurrence answers the rule text to keep, and it differs from `rule` when the series used
  // part of it up; then RRULE is rewritten, the completion marker added back if it was stored, and
  // the old parameters carried.
  if (next->rule_text != rule) {
    Property lowered{"RRULE", {}, next->rule_text + (stored_with_completion ? ";FROM=COMPLETION" : "")};
    carry_params(lowered, find_property(todo, "RRULE"));
    set_property(todo, std::move(lowered));
  }

  shift_absolute_alarms(todo.components, days);
  remove_properties(todo, "X-QUORVEL-PLANNED");
  remove_properties(todo, "X-QUORVEL-SNOOZED-UNTIL");
  // Reopens the task for its next date: needs-action, with the completion time and percentage
  // removed.
  set_property(todo, Property{"STATUS", {}, "NEEDS-ACTION"});
  remove_properties(todo, "COMPLETED");
  remove_properties(todo, "PERCENT-COMPLETE");
  return true;
}

}  // namespace tasks_core
