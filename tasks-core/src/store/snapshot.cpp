#include "store/snapshot.hpp"

#include "json/json_record_text.hpp"
#include "model/task_json_text.hpp"
#include "store/server_ops.hpp"

namespace tasks_core {

namespace {

// A generous guess of a task's JSON size, so that the text grows only rarely.
std::size_t estimated_task_size(const Task& task) {
  return 420 + task.id.size() + task.uid.size() + task.list_id.size() + task.summary.size() +
         task.description.size() + 24 * task.categories.size() + 40 * task.reminders.size();
}

// The parts of a snapshot other than its tasks, by reference: a Snapshot's own, or a store's.
struct SnapshotParts {
  std::uint64_t revision;
  const std::optional<Account>& account;
  const std::vector<TaskList>& lists;  // written without their ctags
  const std::optional<std::string>& last_sync;
  std::uint64_t pending;
  const std::vector<ConflictView>& conflicts;
};

// The tasks of the range, each written as the snapshot writes it, separated by commas.
std::string tasks_json(const std::vector<Task>& tasks) {
  std::size_t estimate = 0;
  for (const Task& task : tasks) estimate += estimated_task_size(task);
  std::string out;
  out.reserve(estimate);
  bool first = true;
  for (const Task& task : tasks) {
    if (!first) out += ',';
    first = false;
    append_task_json(out, task);
  }
  return out;
}

// The tasks of the store, each built from its entry's text in turn and written as the snapshot
// writes it, separated by commas: no whole task is kept beyond its writing.
std::string tasks_json(const TaskMap& tasks) {
  std::string out;
  bool first = true;
  for (const auto& [key, record] : tasks.records()) {
    std::optional<Task> task = tasks.build(record);
    if (!task) continue;
    if (first) out.reserve(tasks.size() * estimated_task_size(*task) * 5 / 4);
    if (!first) out += ',';
    first = false;
    append_task_json(out, *task);
  }
  return out;
}

// The snapshot's JSON text around the tasks' text (tasks_json).
std::string write_snapshot(const SnapshotParts& parts, std::string_view tasks_text) {
  std::size_t estimate = 256 + 128 * parts.lists.size() + tasks_text.size();
  for (const ConflictView& view : parts.conflicts) {
    estimate += 64 + view.id.size() + view.list_id.size();
    if (view.mine) estimate += estimated_task_size(*view.mine);
    if (view.theirs) estimate += estimated_task_size(*view.theirs);
  }
  std::string out;
  out.reserve(estimate);

  out += "{\"revision\":";
  append_json_uint(out, parts.revision);
  out += ",\"account\":";
  append_json_value(out, parts.account);
  out += ",\"lists\":[";
  for (std::size_t i = 0; i < parts.lists.size(); ++i) {
    if (i != 0) out += ',';
    if (parts.lists[i].ctag) {
      TaskList list = parts.lists[i];
      list.ctag.reset();
      append_record_json(out, list);
    } else {
      append_record_json(out, parts.lists[i]);
    }
  }
  out += "],\"tasks\":[";
  out += tasks_text;
  out += "],\"lastSync\":";
  append_json_nullable(out, parts.last_sync);
  out += ",\"pending\":";
  append_json_uint(out, parts.pending);
  out += ",\"conflicts\":";
  append_json_value(out, parts.conflicts);
  out += '}';
  return out;
}

// The tasks that wait in a conflict with a deletion made elsewhere: the store no longer holds their
// object, but the user's text stays in its list, shown as pending, until the user decides (unless
// the task lives on under another name).
std::vector<Task> tasks_waiting_in_conflicts(const Store& store) {
  std::vector<Task> tasks;
  for (const auto& [key, conflict] : store.conflicts) {
    if (!conflict.remote_deleted || !conflict.local || conflict.awaiting || store.tasks.contains(key)) continue;
    auto task = task_from_entry(conflict.href, conflict.list_id, *conflict.local, true);
    if (!task.ok() || !store.tasks.keys_with_uid(task->uid).empty()) continue;
    tasks.push_back(std::move(task).value());
  }
  return tasks;
}

}  // namespace

Snapshot snapshot_of_store(const Store& store) {
  Snapshot snapshot;
  snapshot.lists = store.lists;
  for (TaskList& list : snapshot.lists) list.ctag.reset();
  snapshot.revision = store.revision;
  snapshot.account = store.account;
  snapshot.tasks.reserve(store.tasks.size());
  for (const auto& [key, record] : store.tasks.records()) {
    if (std::optional<Task> task = store.tasks.build(record)) snapshot.tasks.push_back(std::move(*task));
  }
  for (Task& task : tasks_waiting_in_conflicts(store)) snapshot.tasks.push_back(std::move(task));
  snapshot.last_sync = store.last_sync;
  snapshot.pending = pending_count(store);
  snapshot.conflicts = sort_conflict_views(conflict_views(store));
  return snapshot;
}

std::string snapshot_to_json(const Snapshot& snapshot) {
  const SnapshotParts parts{snapshot.revision, snapshot.account,  snapshot.lists,
                            snapshot.last_sync, snapshot.pending, snapshot.conflicts};
  return write_snapshot(parts, tasks_json(snapshot.tasks));
}

std::string snapshot_json_of_store(const Store& store) {
  const std::vector<ConflictView> conflicts = sort_conflict_views(conflict_views(store));
  const SnapshotParts parts{store.revision, store.account, store.lists, store.last_sync, pending_count(store), conflicts};
  std::string text = tasks_json(store.tasks);
  const std::vector<Task> waiting = tasks_waiting_in_conflicts(store);
  if (!waiting.empty()) {
    if (!text.empty()) text += ',';
    text += tasks_json(waiting);
  }
  return write_snapshot(parts, text);
}

}  // namespace tasks_core
