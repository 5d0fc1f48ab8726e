// The Task record: the UI's view of one stored VTODO, how it is read, compared and written as JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "model/reminders.hpp"

namespace tasks_core {

enum class TaskStatus : std::uint8_t { NeedsAction = 0, InProcess = 1, Completed = 2, Cancelled = 3 };

// "needs-action", "in-process", "completed" or "cancelled".
std::string_view task_status_text(TaskStatus status);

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
  bool pending = false;  // local changes not yet on the server

  bool operator==(const Task&) const = default;
};

// Builds the task of a stored calendar object. Fails only for text the iCalendar reader refuses
// (ModelError::InvalidIcal) or a calendar without VTODO (ModelError::NoTask); a single unreadable
// property falls back to its empty value, 0, false or null.
Result<Task> task_from_entry(std::string_view href, std::string_view list_id, std::string_view ics, bool pending);

// True when the two tasks agree in everything the user edits; id, uid, listId, completedAt,
// created, modified, sortOrder and pending are not compared.
bool same_task_content(const Task& a, const Task& b);

// Writes the task as one JSON object with its 22 keys in fixed order, nulls included.
void task_to_json(const Task& task, nlohmann::ordered_json& out);
nlohmann::ordered_json task_to_json(const Task& task);
// A reminder as the task JSON carries it: {"offset":..,"related":..} or {"at":..}.
nlohmann::ordered_json reminder_to_json(const Reminder& reminder);

}  // namespace tasks_core
