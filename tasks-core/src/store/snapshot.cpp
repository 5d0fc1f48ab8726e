#include "store/snapshot.hpp"

#include "json/json_record_text.hpp"
#include "model/task_json_text.hpp"
#include "store/changes.hpp"
#include "store/server_ops.hpp"

namespace tasks_core {

namespace {

// A generous guess of a task's JSON size, so that the text grows only rarely.
std::size_t estimated_task_size(const Task& task) {
  return 420 + task.id.size() + task.uid.size() + task.list_id.size() + task.summary.size() + task.description.size() +
         24 * task.categories.size() + 40 * task.reminders.size();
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

// Appends the tasks, each written as the snapshot writes it, separated by commas (`first`: none
// was written before them).
void append_tasks_json(std::string& out, const std::vector<Task>& tasks, bool first = true) {
  for (const Task& task : tasks) {
    if (!first) out += ',';
    first = false;
    append_task_json(out, task);
  }
}

std::size_t estimated_size(const std::vector<Task>& tasks) {
  std::size_t estimate = 0;
  for (const Task& task : tasks) estimate += estimated_task_size(task);
  return estimate;
}

// Appends the tasks of the store, each built from its entry's text in turn and written as the
// snapshot writes it: no whole task is kept beyond its writing. False when none was written.
bool append_store_tasks_json(std::string& out, const TaskMap& tasks) {
  bool first = true;
  for (const auto& [key, record] : tasks.records()) {
    std::optional<Task> task = tasks.build(record);
    if (!task) continue;
    if (first) out.reserve(out.size() + tasks.size() * estimated_task_size(*task) * 3 / 2 + 4096);
    if (!first) out += ',';
    first = false;
    append_task_json(out, *task);
  }
  return !first;
}

// A guess of the size of the snapshot's parts other than its tasks.
std::size_t estimated_parts_size(const SnapshotParts& parts) {
  std::size_t estimate = 256 + 128 * parts.lists.size();
  for (const ConflictView& view : parts.conflicts) {
    estimate += 64 + view.id.size() + view.list_id.size();
    if (view.mine) estimate += estimated_task_size(*view.mine);
    if (view.theirs) estimate += estimated_task_size(*view.theirs);
  }
  return estimate;
}

// The snapshot's text up to its first task.
void append_snapshot_head(std::string& out, const SnapshotParts& parts) {
  out += "{\"revision\":";
  append_json_uint(out, parts.revision);
  out += ",\"account\":";
  append_json_value(out, parts.account);
  out += ",\"lists\":";
  append_page_lists_json(out, parts.lists);
  out += ",\"tasks\":[";
}

// The snapshot's text after its last task.
void append_snapshot_tail(std::string& out, const SnapshotParts& parts) {
  out += "],\"lastSync\":";
  append_json_nullable(out, parts.last_sync);
  out += ",\"pending\":";
  append_json_uint(out, parts.pending);
  out += ",\"conflicts\":";
  append_json_value(out, parts.conflicts);
  out += '}';
}

// The snapshot's JSON text, with the tasks written in place by `append_tasks(out)`, given a guess
// of their size.
template <class AppendTasks>
std::string write_snapshot(const SnapshotParts& parts, std::size_t tasks_estimate, AppendTasks append_tasks) {
  std::string out;
  out.reserve(estimated_parts_size(parts) + tasks_estimate);
  append_snapshot_head(out, parts);
  append_tasks(out);
  append_snapshot_tail(out, parts);
  return out;
}

// The tasks shown from conflicts, without their keys.
std::vector<Task> waiting_tasks(const Store& store) {
  std::vector<Task> tasks;
  for (auto& [key, task] : tasks_waiting_in_conflicts(store)) tasks.push_back(std::move(task));
  return tasks;
}

}  // namespace

Snapshot snapshot_of_store_without_tasks(const Store& store) {
  Snapshot snapshot;
  snapshot.lists = store.lists;
  for (TaskList& list : snapshot.lists) list.ctag.reset();
  snapshot.revision = store.revision;
  snapshot.account = store.account;
  snapshot.last_sync = store.last_sync;
  snapshot.pending = pending_count(store);
  snapshot.conflicts = sort_conflict_views(conflict_views(store));
  return snapshot;
}

Snapshot snapshot_of_store(const Store& store) {
  Snapshot snapshot = snapshot_of_store_without_tasks(store);
  snapshot.tasks.reserve(store.tasks.size());
  for (const auto& [key, record] : store.tasks.records()) {
    if (std::optional<Task> task = store.tasks.build(record)) snapshot.tasks.push_back(std::move(*task));
  }
  for (Task& task : waiting_tasks(store)) snapshot.tasks.push_back(std::move(task));
  return snapshot;
}

std::string snapshot_to_json(const Snapshot& snapshot) {
  const SnapshotParts parts{snapshot.revision,  snapshot.account, snapshot.lists,
                            snapshot.last_sync, snapshot.pending, snapshot.conflicts};
  return write_snapshot(parts, estimated_size(snapshot.tasks),
                        [&](std::string& out) { append_tasks_json(out, snapshot.tasks); });
}

std::string snapshot_json_of_store(const Store& store) {
  const std::vector<ConflictView> conflicts = sort_conflict_views(conflict_views(store));
  const SnapshotParts parts{store.revision,  store.account,        store.lists,
                            store.last_sync, pending_count(store), conflicts};
  const std::vector<Task> waiting = waiting_tasks(store);
  // The first snapshot after a load takes the tasks' text the load wrote, when no task changed since.
  std::optional<std::string> loaded;
  if (store.loaded_tasks_json) {
    if (store.loaded_tasks_json->first == store.tasks.generation()) loaded = std::move(store.loaded_tasks_json->second);
    store.loaded_tasks_json.reset();
  }
  if (loaded) {
    // The loaded text becomes the snapshot: its head goes in front of it, within the room the load
    // left, so that the tasks are neither copied nor held twice.
    std::string head;
    append_snapshot_head(head, parts);
    std::string out = std::move(*loaded);
    const bool written = !out.empty();
    out.reserve(out.size() + head.size() + estimated_parts_size(parts) + estimated_size(waiting));
    out.insert(0, head);
    append_tasks_json(out, waiting, !written);
    append_snapshot_tail(out, parts);
    return out;
  }
  return write_snapshot(parts, estimated_size(waiting), [&](std::string& out) {
    const bool written = append_store_tasks_json(out, store.tasks);
    append_tasks_json(out, waiting, !written);
  });
}

}  // namespace tasks_core
