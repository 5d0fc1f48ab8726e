// Local task operations on the store: edit, create, delete with subtasks, undo a deletion, move to another list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "model/task_requests.hpp"
#include "store/store.hpp"

namespace tasks_core {

// The result of an edit: the task as it now is, and the new due text when completing a repeating
// task moved it on to its next occurrence.
struct EditResult {
  Task task;
  std::optional<std::string> advanced_to;
};

// Applies a patch to a task as the user sees it, stamps LAST-MODIFIED and DTSTAMP and records a
// "here" version. A task that stands in a shown conflict between the user's text and the server's
// copy takes the edit on the user's side (the conflict's local text): the server's copy and its
// entity tag stay as the server has them, and nothing is sent until the user chooses. Otherwise
// the edit goes onto the stored object as edit_server_side says. Fails, changing nothing, when the
// task is gone, its list is gone or read-only, or the text or a date of the patch cannot be read.
Result<EditResult> edit_task(Store& store, std::string_view id, const TaskPatch& patch);

// Applies a patch to a task's stored object (the server's copy where a conflict stands), marks a
// synced object modified. A conflict with a deletion made elsewhere that stands beside the task
// (it came back by an undo) takes the new text as the user's side. Fails as edit_task does.
Result<EditResult> edit_server_side(Store& store, std::string_view id, const TaskPatch& patch);

// Stores a new local object under the task key of `href` with a fresh version stamp: created
// without an entity tag, or, over a tombstone that still has one, modified with that tag (the
// deletion becomes a replacement). Answers the key. Leaves revision, dirty flag and history alone.
std::string put_local_entry(Store& store, const std::string& href, const std::string& list_id, const std::string& ics);

// Creates a task in a list: refuses a blank title ("A task needs a title") before the list checks.
Result<Task> add_task(Store& store, std::string_view list_id, const NewTask& task);

// The key, then every descendant breadth-first (children in any list), each key once.
std::vector<std::string> subtree_ids(const Store& store, const std::string& key);

// Deletes the tasks of the given ids with all their descendants as tombstones and keeps what they
// were in an undo batch; answers its token. Only the given ids are checked; the first failing check
// wins and nothing changes.
Result<std::uint64_t> tombstone_tasks(Store& store, const std::vector<std::string>& ids);

// Brings back the entries of one deletion, each with the newest text the task had (what was
// written on either side after the deletion was saved stays). A task that lives on under another
// key (it came back and was moved since) is not brought back a second time; one whose object was
// found deleted elsewhere comes back as a conflict with that deletion, shown at once, its text the
// local side. NotFound "Nothing to undo" for an unknown, used or dropped token.
Status restore_deleted(Store& store, std::uint64_t token);

// The entry of `key` is about to be removed (its deletion done on the server, or found done): each
// undo batch that saved the task keeps the entry's text, the newest it had, for an undo to bring
// back; so does one that saved a copy of the task a move made and the server never had, when the
// entry holds the newest text the user wrote for the task. Changes nothing else.
void keep_text_for_undo(Store& store, const std::string& key);

// The object of `key` is gone from the server by a deletion made elsewhere, and its entry is about
// to go: an undo of a deletion that saved the task brings it back in a conflict with that deletion
// (see UndoBatch), and so does an undo of the deletion of a copy of the task that a move made and
// the server never had (on the server the task lived in this object alone). Changes nothing else.
void mark_undo_deleted_elsewhere(Store& store, const std::string& key);

// The deletions of `key` saved in undo batches met a change made elsewhere, which is about to
// replace the tombstone: each such batch keeps the user's own text its deletion took (the text a
// standing conflict holds, else an edit the batch saved before it was sent), so that an undo gives
// it back as the local side of the task's conflict. Changes nothing else.
void keep_own_text_for_undo(Store& store, const std::string& key);

// Moves a task with its descendants to another list: each moved object is deleted in its old list
// and created in the target, its history and its open conflict following it; a task whose parent
// stays behind loses its parent link. Moving to the task's own list changes nothing.
Status move_subtree(Store& store, std::string_view id, std::string_view target_list_id);

}  // namespace tasks_core
