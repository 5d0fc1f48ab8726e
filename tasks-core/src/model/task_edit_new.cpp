// The calendar object of a new task.
#include "model/task_edit.hpp"
#include "text/text.hpp"

namespace tasks_core {

namespace {

// A missing value becomes keep and never clear, so apply_task_patch leaves the fresh VTODO without
// that property.
template <class T>
Patch<T> set_when_present(const std::optional<T>& value) {
  return value ? Patch<T>::set(*value) : Patch<T>::keep();
}

}  // namespace

Result<std::string> new_task_calendar(std::string_view uid, const NewTask& task, Instant now) {
  // The UID is written as it is, so it must not be able to break its content line.
  if (has_control_chars(uid)) return CoreError::invalid("A task UID must not contain control characters");

  // The calendar holds only VERSION and PRODID, and the one VTODO added at the end.
  Component calendar{"VCALENDAR", {{"VERSION", {}, "2.0"}, {"PRODID", {}, "-//Quorvel//Quorvel//EN"}}, {}};

  // One stamp serves DTSTAMP, CREATED and LAST-MODIFIED, so all three are equal on a new task.
  const std::string stamp = utc_stamp(now);
  Component todo{
      "VTODO",
      {{"UID", {}, std::string(uid)}, {"DTSTAMP", {}, stamp}, {"CREATED", {}, stamp}, {"LAST-MODIFIED", {}, stamp}},
      {}};
  set_text_property(todo, "SUMMARY", trim(task.summary));
  todo.properties.push_back(Property{"STATUS", {}, "NEEDS-ACTION"});

  // The remaining fields go through apply_task_patch, so dates, rules and reminders are checked
  // and written as they are for an edit; a failure returns before any text is written.
  TaskPatch patch;
  patch.description = set_when_present(task.description);
  patch.priority = task.priority;
  patch.due = set_when_present(task.due);
  patch.start = set_when_present(task.start);
  patch.categories = task.categories;
  patch.parent_uid = set_when_present(task.parent_uid);
  patch.rrule = set_when_present(task.rrule);
  patch.sort_order = task.sort_order;
  // An empty reminder list stays keep, so the new task gets no alarms.
  if (!task.reminders.empty()) patch.reminders = task.reminders;

  Result<std::optional<std::string>> applied = apply_task_patch(todo, patch, now);
  if (!applied.ok()) return std::move(applied).error();

  calendar.components.push_back(std::move(todo));
  return write_ical(calendar);
}

}  // namespace tasks_core
