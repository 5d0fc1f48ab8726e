#include "model/task_json_text.hpp"

#include "json/json_text.hpp"

namespace tasks_core {

namespace {

void append_reminder(std::string& out, const Reminder& reminder) {
  if (const auto* relative = reminder.as_relative()) {
    out += "{\"offset\":";
    append_json_int(out, relative->offset);
    out += ",\"related\":";
    append_json_string(out, related_text(relative->related));
    out += '}';
  } else {
    out += "{\"at\":";
    append_json_string(out, reminder.as_absolute()->at);
    out += '}';
  }
}

}  // namespace

void append_task_json(std::string& out, const Task& task) {
  out += "{\"id\":";
  append_json_string(out, task.id);
  out += ",\"uid\":";
  append_json_string(out, task.uid);
  out += ",\"listId\":";
  append_json_string(out, task.list_id);
  out += ",\"summary\":";
  append_json_string(out, task.summary);
  out += ",\"description\":";
  append_json_string(out, task.description);
  out += ",\"status\":";
  append_json_string(out, task_status_text(task.status));
  out += ",\"completed\":";
  append_json_bool(out, task.completed);
  out += ",\"completedAt\":";
  append_json_nullable(out, task.completed_at);
  out += ",\"priority\":";
  append_json_uint(out, task.priority);
  out += ",\"due\":";
  append_json_nullable(out, task.due);
  out += ",\"start\":";
  append_json_nullable(out, task.start);
  out += ",\"categories\":[";
  for (std::size_t i = 0; i < task.categories.size(); ++i) {
    if (i != 0) out += ',';
    append_json_string(out, task.categories[i]);
  }
  out += "],\"parentUid\":";
  append_json_nullable(out, task.parent_uid);
  out += ",\"rrule\":";
  append_json_nullable(out, task.rrule);
  out += ",\"created\":";
  append_json_nullable(out, task.created);
  out += ",\"modified\":";
  append_json_nullable(out, task.modified);
  out += ",\"sortOrder\":";
  append_json_nullable(out, task.sort_order);
  out += ",\"reminders\":[";
  for (std::size_t i = 0; i < task.reminders.size(); ++i) {
    if (i != 0) out += ',';
    append_reminder(out, task.reminders[i]);
  }
  out += "],\"planned\":";
  append_json_nullable(out, task.planned);
  out += ",\"plannedMinutes\":";
  if (task.planned_minutes) {
    append_json_uint(out, *task.planned_minutes);
  } else {
    out += "null";
  }
  out += ",\"snoozedUntil\":";
  append_json_nullable(out, task.snoozed_until);
  out += ",\"pending\":";
  append_json_bool(out, task.pending);
  out += '}';
}

}  // namespace tasks_core
