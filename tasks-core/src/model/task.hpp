// The Task record: the UI's view of one stored VTODO, how it is read and compared, and its JSON keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "json/json_fields.hpp"
#include "model/reminders.hpp"

namespace tasks_core {

enum class TaskStatus : std::uint8_t { NeedsAction = 0, InProcess = 1, Completed = 2, Cancelled = 3 };

template <>
struct EnumTexts<TaskStatus> {
  static constexpr std::string_view name = "TaskStatus";
  static constexpr std::string_view texts[] = {"needs-action", "in-process", "completed", "cancelled"};
};

// One task as built from its calendar object. Never stored and never written back: edits go to
// the iCalendar text and the task is built again from it. Fields in the order of the JSON keys.
struct Task {
  std::string id;       // the stored object's href
  std::string uid;      // unescaped, not trimmed; empty without a UID
  std::string list_id;  // the task list holding the object
  std::string summary;
  std::string description;
  TaskStatus status = TaskStatus::NeedsAction;
  bool completed = false;  // completed or cancelled
  std::optional<std::string> completed_at;
  std::uint8_t priority = 0;  // 0 to 9; 0 means none
  std::optional<std::string> due;
  std::optional<std::string> start;
  std::vector<std::string> categories;
  std::optional<std::string> parent_uid;
  std::optional<std::string> rrule;
  std::optional<std::string> created;
  std::optional<std::string> modified;
  std::optional<std::int64_t> sort_order;
  std::vector<Reminder> reminders;
  std::optional<std::string> planned;  // UTC ISO form
  std::optional<std::uint32_t> planned_minutes;
  std::optional<std::string> snoozed_until;  // UTC ISO form
  bool pending = false;                      // local changes not yet on the server

  bool operator==(const Task&) const = default;
};

// The task's JSON object as the UI receives it: the 22 keys in this order, every one always
// written (null for none). The task is never read back from JSON.
constexpr auto field_list(const Task*) {
  using enum FieldUse;
  return fields("Task", Field{"id", &Task::id, required}, Field{"uid", &Task::uid, required},
                Field{"listId", &Task::list_id, required}, Field{"summary", &Task::summary, required},
                Field{"description", &Task::description, required}, Field{"status", &Task::status, required},
                Field{"completed", &Task::completed, required}, Field{"completedAt", &Task::completed_at},
                Field{"priority", &Task::priority, required}, Field{"due", &Task::due}, Field{"start", &Task::start},
                Field{"categories", &Task::categories, required}, Field{"parentUid", &Task::parent_uid},
                Field{"rrule", &Task::rrule}, Field{"created", &Task::created}, Field{"modified", &Task::modified},
                Field{"sortOrder", &Task::sort_order}, Field{"reminders", &Task::reminders, required},
                Field{"planned", &Task::planned}, Field{"plannedMinutes", &Task::planned_minutes},
                Field{"snoozedUntil", &Task::snoozed_until}, Field{"pending", &Task::pending, required});
}

// Builds the task of a stored calendar object. Fails only for text the iCalendar reader refuses
// (ModelError::InvalidIcal) or a calendar without VTODO (ModelError::NoTask); a single unreadable
// property falls back to its empty value, 0, false or null.
Result<Task> task_from_entry(std::string_view href, std::string_view list_id, std::string_view ics, bool pending);

// The UID of the task a stored calendar object holds; empty when the text holds no readable task.
std::string uid_of_text(std::string_view ics);

// True when the two tasks agree in everything the user edits; id, uid, listId, completedAt,
// created, modified, sortOrder and pending are not compared.
bool same_task_content(const Task& a, const Task& b);

// True when `other` holds each of those fields in which `changed` differs from `base` as `changed`
// has it: every edit that made `changed` out of `base` shows in `other`.
bool carries_changes(const Task& base, const Task& changed, const Task& other);

}  // namespace tasks_core
