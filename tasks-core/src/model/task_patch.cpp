#include "model/task_patch.hpp"

namespace tasks_core {

namespace {

template <class T>
Patch<T> to_patch(Nullable<T>&& field) {
  if (field.is_null()) return Patch<T>::clear();
  if (field.has_value()) return Patch<T>::set(std::move(field.value()));
  return Patch<T>::keep();
}

Result<std::vector<Reminder>> read_reminder_list(const JsonValue& value) { return read_list(value, read_reminder); }

std::optional<Reminder> read_absolute(const JsonValue& value) {
  if (!value.is_object()) return std::nullopt;
  const auto at = value.find("at");
  if (at == value.end() || !at->is_string()) return std::nullopt;
  return Reminder::absolute(at->get<std::string>());
}

std::optional<Reminder> read_relative(const JsonValue& value) {
  if (!value.is_object()) return std::nullopt;
  const auto offset_field = value.find("offset");
  if (offset_field == value.end()) return std::nullopt;
  const Result<std::int64_t> offset = read_i64(*offset_field);
  if (!offset.ok()) return std::nullopt;
  Related related = Related::Due;
  if (const auto related_field = value.find("related"); related_field != value.end()) {
    const Result<Related> read = read_related(*related_field);
    if (!read.ok()) return std::nullopt;
    related = *read;
  }
  return Reminder::relative(*offset, related);
}

}  // namespace

Result<TaskStatus> read_task_status(const JsonValue& value) {
  const Result<std::size_t> index =
      read_unit_variant(value, "enum TaskStatus", {"needs-action", "in-process", "completed", "cancelled"});
  if (!index.ok()) return index.error();
  return static_cast<TaskStatus>(*index);
}

Result<Related> read_related(const JsonValue& value) {
  const Result<std::size_t> index = read_unit_variant(value, "enum Related", {"due", "start"});
  if (!index.ok()) return index.error();
  return static_cast<Related>(*index);
}

Result<Reminder> read_reminder(const JsonValue& value) {
  if (std::optional<Reminder> absolute = read_absolute(value)) return std::move(*absolute);
  if (std::optional<Reminder> relative = read_relative(value)) return std::move(*relative);
  return CoreError::invalid("data did not match any variant of untagged enum Reminder");
}

Result<TaskPatch> read_task_patch(const JsonValue& value) {
  JsonFields fields(value, "struct TaskPatch");
  TaskPatch patch;
  patch.summary = fields.optional("summary", read_string);
  patch.description = to_patch(fields.nullable("description", read_string));
  patch.status = fields.optional("status", read_task_status);
  patch.priority = fields.optional("priority", read_u8);
  patch.due = to_patch(fields.nullable("due", read_string));
  patch.start = to_patch(fields.nullable("start", read_string));
  patch.categories = fields.optional("categories", read_string_list);
  patch.parent_uid = to_patch(fields.nullable("parentUid", read_string));
  patch.rrule = to_patch(fields.nullable("rrule", read_string));
  patch.sort_order = fields.optional("sortOrder", read_i64);
  patch.reminders = fields.optional("reminders", read_reminder_list);
  patch.planned = to_patch(fields.nullable("planned", read_string));
  patch.planned_minutes = to_patch(fields.nullable("plannedMinutes", read_u32));
  patch.snoozed_until = to_patch(fields.nullable("snoozedUntil", read_string));
  if (!fields.ok()) return fields.error();
  return patch;
}

Result<NewTask> read_new_task(const JsonValue& value) {
  JsonFields fields(value, "struct NewTask");
  NewTask task;
  task.summary = fields.value_or("summary", read_string, std::string());
  task.description = fields.optional("description", read_string);
  task.priority = fields.optional("priority", read_u8);
  task.due = fields.optional("due", read_string);
  task.start = fields.optional("start", read_string);
  task.categories = fields.value_or("categories", read_string_list, std::vector<std::string>());
  task.parent_uid = fields.optional("parentUid", read_string);
  task.rrule = fields.optional("rrule", read_string);
  task.reminders = fields.value_or("reminders", read_reminder_list, std::vector<Reminder>());
  task.sort_order = fields.optional("sortOrder", read_i64);
  if (!fields.ok()) return fields.error();
  return task;
}

Result<TaskUpdate> read_task_update(const JsonValue& value) {
  JsonFields fields(value, "struct TaskUpdate");
  TaskUpdate update;
  update.id = fields.required("id", read_string);
  update.patch = fields.required("patch", read_task_patch);
  if (!fields.ok()) return fields.error();
  return update;
}

Result<std::vector<TaskUpdate>> read_task_updates(const JsonValue& value) { return read_list(value, read_task_update); }

}  // namespace tasks_core
