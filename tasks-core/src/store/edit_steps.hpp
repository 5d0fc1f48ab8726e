// The two halves of one task edit: working the new text out without touching the store, and writing it in.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "model/task_requests.hpp"
#include "store/store.hpp"

namespace tasks_core {

// An edit worked out but not yet written.
struct PreparedEdit {
  std::string key;                              // the task key of the edited entry
  std::string old_ics;                          // the text the patch was applied to
  std::string new_ics;                          // with the patch applied and LAST-MODIFIED and DTSTAMP stamped
  EntryState new_state = EntryState::Modified;  // a synced entry becomes modified; others keep theirs
  Task task;                                    // read from the new text
  std::optional<std::string> advanced_to;       // the next due text of a repeating task moved on
};

// Applies `patch` to `entry` (stored under `key`; its list already checked) as of `at`. Fails, with
// nothing changed anywhere, when the stored text does not read as a task, a date of the patch does
// not read, or the new text would not read back as a task.
Result<PreparedEdit> prepare_edit(const std::string& key, const Entry& entry, const TaskPatch& patch,
                                  std::chrono::system_clock::time_point at);

// Writes a prepared edit into the store: records its "here" version as of `at`, stamps the entry's
// version, stores text, state and task, raises the revision by one and marks the store dirty. The
// key must hold the live entry the edit was prepared from.
void commit_edit(Store& store, PreparedEdit edit, std::chrono::system_clock::time_point at);

// The shown conflict of `key` that sets the user's text against the server's copy, which an edit of
// the task goes onto (its local text); null when the task stands in no such conflict.
Conflict* conflict_taking_edits(Store& store, const std::string& key);

// The user's side of that conflict as an entry to prepare an edit on: the stored entry with the
// conflict's local text.
Entry users_side_entry(const Entry& entry, const Conflict& conflict);

// Writes an edit prepared on the user's side of `conflict` (of the edit's key): the conflict takes
// the new text and it is recorded as a "here" version as of `at`; the entry, the server's copy with
// its entity tag, stays as the server has it, so nothing is sent until the user chooses. Raises the
// revision by one and marks the store dirty.
void commit_edit_to_users_side(Store& store, Conflict& conflict, PreparedEdit edit,
                               std::chrono::system_clock::time_point at);

}  // namespace tasks_core
