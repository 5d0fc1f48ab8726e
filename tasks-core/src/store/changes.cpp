/*
 * Builds the change report the pages read, and keeps the bookkeeping it relies on. Each revision
 * the store reaches is paired with the task map's sequence number in revision_marks. A revision
 * the pages hold therefore maps to a sequence, from which the task map answers what changed or was
 * removed after it. Tasks shown only from conflicts are not in the task map, so shown_waiting
 * keeps each one's id, text and the sequence it last changed at, and logs its disappearance in the
 * map's removed log. note_revision must run each time the revision rises, or the next mark finds a
 * gap and the marks start again.
 */
#include "store/changes.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "json/json_record_text.hpp"
#include "model/task_json_text.hpp"
#include "store/conflicts.hpp"
#include "store/server_ops.hpp"

namespace tasks_core {

namespace {

// The task map's sequence number when the store reached `revision`; none when it is not known
// (below the floor, or not reached).
std::optional<std::uint64_t> sequence_at(const Store& store, std::uint64_t revision) {
  // Marks cover consecutive revisions, so the wanted one sits at its distance from the first: with
  // marks starting at revision 10, revision 13 is at index 3.
  const auto& marks = store.revision_marks;
  if (marks.empty() || revision < marks.front().first) return std::nullopt;
  const std::uint64_t index = revision - marks.front().first;
  if (index >= marks.size()) return std::nullopt;
  const auto& [at, sequence] = marks[index];
  // A sequence below the task map's floor is refused as unknown, as changes_floor refuses it too.
  if (at != revision || sequence < store.tasks.floor_sequence()) return std::nullopt;
  return sequence;
}

// Compares the tasks shown from conflicts with those last seen: a new or changed one takes a new
// sequence number, one no longer shown is logged as removed.
void refresh_shown_waiting(Store& store) {
  if (store.conflicts.empty() && store.shown_waiting.empty()) return;
  std::unordered_map<std::string, ShownWaitingTask> now;
  for (auto& [key, task] : tasks_waiting_in_conflicts(store)) {
    std::string json;
    append_task_json(json, task);
    auto old = store.shown_waiting.find(key);
    // An unchanged id and text keep the old entry and the sequence it was given then, so the task
    // is not sent again.
    if (old != store.shown_waiting.end() && old->second.id == task.id && old->second.json == json) {
      now.emplace(key, std::move(old->second));
      continue;
    }
    // The same key now shows a different id, so the old id is logged as removed and the new task
    // takes a fresh sequence.
    if (old != store.shown_waiting.end() && old->second.id != task.id) store.tasks.log_removed(old->second.id);
    now.emplace(key, ShownWaitingTask{task.id, std::move(json), store.tasks.next_sequence()});
  }
  for (const auto& [key, shown] : store.shown_waiting) {
    if (now.count(key) == 0) store.tasks.log_removed(shown.id);
  }
  store.shown_waiting = std::move(now);
}

void remember_revision(Store& store) {
  auto& marks = store.revision_marks;
  // One mark per revision, in a row: a revision moved any other way starts the marks again.
  if (!marks.empty() && marks.back().first + 1 != store.revision) marks.clear();
  marks.emplace_back(store.revision, store.tasks.sequence());
  const std::uint64_t floor = store.tasks.floor_sequence();
  while (marks.size() > kRevisionMarks || (marks.size() > 1 && marks.front().second < floor)) marks.pop_front();
}

}  // namespace

std::vector<std::pair<std::string, Task>> tasks_waiting_in_conflicts(const Store& store) {
  std::vector<std::pair<std::string, Task>> tasks;
  for (const auto& [key, conflict] : store.conflicts) {
    // Only a remote deletion against a local text that is not awaiting, with no task under the
    // key, counts.
    if (!conflict.remote_deleted || !conflict.local || conflict.awaiting || store.tasks.contains(key)) continue;
    auto task = task_from_entry(conflict.href, conflict.list_id, *conflict.local, true);
    // Text that does not read is skipped, as is a task whose UID the map already holds under
    // another key.
    if (!task.ok() || !store.tasks.keys_with_uid(task->uid).empty()) continue;
    tasks.emplace_back(key, std::move(task).value());
  }
  return tasks;
}

void append_page_lists_json(std::string& out, const std::vector<TaskList>& lists) {
  out += '[';
  for (std::size_t i = 0; i < lists.size(); ++i) {
    if (i != 0) out += ',';
    // A list is copied only when it has a ctag to drop.
    if (lists[i].ctag) {
      TaskList list = lists[i];
      list.ctag.reset();
      append_record_json(out, list);
    } else {
      append_record_json(out, lists[i]);
    }
  }
  out += ']';
}

void note_revision(Store& store) {
  // Waiting tasks are refreshed first, so the sequences they take fall within the mark recorded
  // for this revision.
  refresh_shown_waiting(store);
  remember_revision(store);
}

void start_change_log(Store& store) {
  // Emptying shown_waiting first gives every waiting task a fresh sequence and logs no removals;
  // the single new mark then becomes the floor.
  store.shown_waiting.clear();
  refresh_shown_waiting(store);
  store.revision_marks.clear();
  remember_revision(store);
}

std::uint64_t changes_floor(const Store& store) {
  const std::uint64_t floor = store.tasks.floor_sequence();
  for (const auto& [revision, sequence] : store.revision_marks) {
    // The oldest mark whose sequence the map still knows; with none, only the current revision.
    if (sequence >= floor) return revision;
  }
  return store.revision;
}

std::string changes_json_of_store(const Store& store, std::uint64_t from) {
  const std::uint64_t to = store.revision;
  // With floor 5 and to 9, from 2 becomes 5 and from 12 becomes 9.
  from = std::min(std::max(from, changes_floor(store)), to);
  const std::optional<std::uint64_t> since = from < to ? sequence_at(store, from) : std::nullopt;
  if (from < to && !since) from = to;  // not known after all: the pages read the whole snapshot

  std::string tasks;
  std::string removed;
  if (since) {
    const TaskMap& map = store.tasks;
    for (const auto& [key, record] : map.changed_since(*since)) {
      // A record that does not build into a task is left out.
      std::optional<Task> task = map.build(*record);
      if (!task) continue;
      if (!tasks.empty()) tasks += ',';
      append_task_json(tasks, *task);
    }
    // The tasks shown from conflicts, compared with those seen at the last revision.
    std::unordered_map<std::string, std::string> waiting_ids;  // task key -> id
    for (const auto& [key, task] : tasks_waiting_in_conflicts(store)) {
      std::string json;
      append_task_json(json, task);
      auto shown = store.shown_waiting.find(key);
      // A waiting task goes out when it is new to shown_waiting, took its sequence after since, or
      // differs in id or text.
      const bool changed = shown == store.shown_waiting.end() || shown->second.changed > *since ||
                           shown->second.id != task.id || shown->second.json != json;
      if (changed) {
        if (!tasks.empty()) tasks += ',';
        tasks += json;
      }
      waiting_ids.emplace(key, task.id);
    }
    const auto shown_now = [&](const std::string& id) {
      const std::string key = task_key(id);
      // An id counts as shown when the record under its key, or else the waiting task there, has
      // that very id.
      if (const TaskRecord* record = map.record(key)) return TaskMap::id_of(key, *record) == id;
      auto waiting = waiting_ids.find(key);
      return waiting != waiting_ids.end() && waiting->second == id;
    };
    std::unordered_set<std::string> listed;
    const auto add_removed = [&](const std::string& id) {
      // Each id is listed once, and none that is shown now.
      if (listed.count(id) != 0 || shown_now(id)) return;
      listed.insert(id);
      if (!removed.empty()) removed += ',';
      append_json_string(removed, id);
    };
    const auto& log = map.removed_log();
    // Reads the removed log newest first and stops at the first entry not after since.
    for (auto it = log.rbegin(); it != log.rend() && it->first > *since; ++it) add_removed(it->second);
    for (const auto& [key, shown] : store.shown_waiting) {
      // A task seen at the last revision that no longer waits is listed as removed.
      if (waiting_ids.count(key) == 0) add_removed(shown.id);
    }
  }

  std::string out;
  out.reserve(tasks.size() + removed.size() + 512 + 128 * store.lists.size());
  out += "{\"from\":";
  append_json_uint(out, from);
  out += ",\"to\":";
  append_json_uint(out, to);
  out += ",\"tasks\":[";
  out += tasks;
  out += "],\"removed\":[";
  out += removed;
  out += "],\"lists\":";
  append_page_lists_json(out, store.lists);
  out += ",\"conflicts\":";
  append_json_value(out, sort_conflict_views(conflict_views(store)));
  out += ",\"account\":";
  append_json_value(out, store.account);
  out += ",\"lastSync\":";
  append_json_nullable(out, store.last_sync);
  out += ",\"pending\":";
  append_json_uint(out, pending_count(store));
  out += '}';
  return out;
}

}  // namespace tasks_core
