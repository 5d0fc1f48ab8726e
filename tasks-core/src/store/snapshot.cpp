#include "store/snapshot.hpp"

#include "json_text.hpp"
#include "model/task_json_text.hpp"
#include "store/record_json.hpp"
#include "store/server_ops.hpp"

namespace tasks_core {

namespace {

void append_optional_task(std::string& out, const std::optional<Task>& task) {
  if (task) {
    append_task_json(out, *task);
  } else {
    out += "null";
  }
}

void append_conflict_view(std::string& out, const ConflictView& view) {
  out += "{\"id\":";
  append_json_string(out, view.id);
  out += ",\"listId\":";
  append_json_string(out, view.list_id);
  out += ",\"mine\":";
  append_optional_task(out, view.mine);
  out += ",\"theirs\":";
  append_optional_task(out, view.theirs);
  out += ",\"at\":";
  append_json_string(out, view.at);
  out += '}';
}

// A generous guess of a task's JSON size, so that the text grows only rarely.
std::size_t estimated_task_size(const Task& task) {
  return 420 + task.id.size() + task.uid.size() + task.list_id.size() + task.summary.size() +
         task.description.size() + 24 * task.categories.size() + 40 * task.reminders.size();
}

}  // namespace

Snapshot snapshot_of_store(const Store& store) {
  Snapshot snapshot;
  snapshot.lists = store.lists;
  for (TaskList& list : snapshot.lists) list.ctag.reset();
  snapshot.revision = store.revision;
  snapshot.account = store.account;
  snapshot.tasks.reserve(store.tasks.size());
  for (const auto& [key, task] : store.tasks) snapshot.tasks.push_back(task);
  snapshot.last_sync = store.last_sync;
  snapshot.pending = pending_count(store);
  snapshot.conflicts = sort_conflict_views(conflict_views(store));
  return snapshot;
}

std::string snapshot_to_json(const Snapshot& snapshot) {
  std::size_t estimate = 256 + 128 * snapshot.lists.size();
  for (const Task& task : snapshot.tasks) estimate += estimated_task_size(task);
  for (const ConflictView& view : snapshot.conflicts) {
    estimate += 64 + view.id.size() + view.list_id.size();
    if (view.mine) estimate += estimated_task_size(*view.mine);
    if (view.theirs) estimate += estimated_task_size(*view.theirs);
  }
  std::string out;
  out.reserve(estimate);

  out += "{\"revision\":";
  append_json_uint(out, snapshot.revision);
  out += ",\"account\":";
  if (snapshot.account) {
    append_account_json(out, *snapshot.account);
  } else {
    out += "null";
  }
  out += ",\"lists\":[";
  for (std::size_t i = 0; i < snapshot.lists.size(); ++i) {
    if (i != 0) out += ',';
    append_task_list_json(out, snapshot.lists[i]);
  }
  out += "],\"tasks\":[";
  for (std::size_t i = 0; i < snapshot.tasks.size(); ++i) {
    if (i != 0) out += ',';
    append_task_json(out, snapshot.tasks[i]);
  }
  out += "],\"lastSync\":";
  append_json_nullable(out, snapshot.last_sync);
  out += ",\"pending\":";
  append_json_uint(out, snapshot.pending);
  out += ",\"conflicts\":[";
  for (std::size_t i = 0; i < snapshot.conflicts.size(); ++i) {
    if (i != 0) out += ',';
    append_conflict_view(out, snapshot.conflicts[i]);
  }
  out += "]}";
  return out;
}

}  // namespace tasks_core
