// The strict JSON readers of the task edit and create requests (the records are in task_requests.hpp).
#pragma once

#include <vector>

#include "base/result.hpp"
#include "json/json_strict.hpp"
#include "model/reminders.hpp"
#include "model/task_requests.hpp"

namespace tasks_core {

// JSON readers. Each takes one JSON value (already read by parse_json_strict, which refuses a key
// given twice) and answers the record or CoreError::Invalid with the reader's message. Keys are
// matched exactly, unknown keys are ignored, numbers must be integers in the field's range.

// "needs-action", "in-process", "completed", "cancelled" (or {"<text>": null}).
Result<TaskStatus> read_task_status(const JsonValue& value);
// "due" or "start" (or {"<text>": null}).
Result<Related> read_related(const JsonValue& value);
// {"at": text} first; otherwise {"offset": i64, "related"?: Related} with "due" by default.
// Neither: "a reminder must be an object with at, or with offset and related".
Result<Reminder> read_reminder(const JsonValue& value);
Result<TaskPatch> read_task_patch(const JsonValue& value);
Result<NewTask> read_new_task(const JsonValue& value);
Result<TaskUpdate> read_task_update(const JsonValue& value);
// A JSON array of TaskUpdate (empty allowed); one bad element refuses the whole list.
Result<std::vector<TaskUpdate>> read_task_updates(const JsonValue& value);

}  // namespace tasks_core
