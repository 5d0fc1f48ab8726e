/*
 * Splits a task edit into two steps: prepare_edit works out the new calendar text and task from an
 * entry without touching the store, and a commit writes the result. prepare_edit parses the stored
 * text, patches its VTODO, stamps it and reads it back as a task. It fails before anything is
 * written. commit_edit then writes the edit onto the entry itself. When conflict_taking_edits
 * finds a conflict that takes edits, the edit is prepared on users_side_entry and
 * commit_edit_to_users_side writes it into the conflict's local text only. Each commit should get
 * the same `at` its prepare used.
 */
#include "store/edit_steps.hpp"

#include <utility>

#include "dates/dates.hpp"
#include "ical/ical.hpp"
#include "model/task_edit.hpp"
#include "store/history.hpp"

namespace tasks_core {

Result<PreparedEdit> prepare_edit(const std::string& key, const Entry& entry, const TaskPatch& patch,
                                  std::chrono::system_clock::time_point at) {
  const Instant now_instant = Instant::from_time_point(at);
  auto calendar = parse_ical(entry.ics);
  if (!calendar.ok()) return calendar.error();
  auto index = find_vtodo(*calendar);
  if (!index) return CoreError::from_model(ModelError::no_task());
  Component& vtodo = calendar->components[*index];
  auto advanced = apply_task_patch(vtodo, patch, now_instant);
  if (!advanced.ok()) return advanced.error();

  // Both properties take one instant, so LAST-MODIFIED and DTSTAMP always agree in the written
  // text.
  const std::string stamp = utc_stamp(now_instant);
  set_property(vtodo, Property{"LAST-MODIFIED", {}, stamp});
  set_property(vtodo, Property{"DTSTAMP", {}, stamp});
  std::string new_ics = write_ical(*calendar);

  // Only Synced changes, to Modified; a Created entry stays Created, so the push still creates it.
  const EntryState new_state = entry.state == EntryState::Synced ? EntryState::Modified : entry.state;
  // The new text is read before anything changes, so that the edit either happens whole or not at all.
  auto task = task_from_entry(entry.href, entry.list_id, new_ics, new_state != EntryState::Synced);
  if (!task.ok()) return task.error();
  return PreparedEdit{
      key, entry.ics, std::move(new_ics), new_state, std::move(task).value(), std::move(advanced).value()};
}

void commit_edit(Store& store, PreparedEdit edit, std::chrono::system_clock::time_point at) {
  // record_version_at returns without recording when the key holds no entry, so this runs while
  // the entry is in place, and within 180 seconds of an earlier edit made here it merges into that
  // version.
  record_version_at(store, edit.key, VersionSource::Here, edit.old_ics, edit.new_ics, at);
  Entry& entry = store.entries.at(edit.key);
  entry.version = take_version_stamp(store);
  entry.ics = std::move(edit.new_ics);
  entry.state = edit.new_state;
  store.tasks.put(edit.key, edit.task, entry);  // the task reindex_entry would read from the new text
  track_pending(store, edit.key);
  mark_changed(store);
}

Conflict* conflict_taking_edits(Store& store, const std::string& key) {
  auto conflict = store.conflicts.find(key);
  if (conflict == store.conflicts.end()) return nullptr;
  const Conflict& shown = conflict->second;
  // A conflict without local text, one the server's deletion set off, or one still awaiting gives
  // null, and such edits go to the entry.
  return shown.local && !shown.remote_deleted && !shown.awaiting ? &conflict->second : nullptr;
}

Entry users_side_entry(const Entry& entry, const Conflict& conflict) {
  Entry side = entry;
  side.ics = *conflict.local;
  return side;
}

void commit_edit_to_users_side(Store& store, Conflict& conflict, PreparedEdit edit,
                               std::chrono::system_clock::time_point at) {
  record_version_at(store, edit.key, VersionSource::Here, edit.old_ics, edit.new_ics, at);
  // The entry is left alone; only the conflict's local side changes, and mark_changed gets the
  // key.
  conflict.local = std::move(edit.new_ics);
  mark_changed(store, edit.key);
}

}  // namespace tasks_core
