/*
 * Builds a partial snapshot: the full status from snapshot_of_store_without_tasks, plus only the
 * asked tasks, their same-list children and any asked task shown from a conflict. Records are
 * gathered as pointers and kept once by address, and tasks are built only at the end.
 */
#include "store/snapshot_part.hpp"

#include <string_view>
#include <unordered_set>

#include "store/changes.hpp"

namespace tasks_core {

Snapshot snapshot_of_store_part(const Store& store, const std::vector<std::string>& ids) {
  Snapshot snapshot = snapshot_of_store_without_tasks(store);
  const std::unordered_set<std::string_view> wanted(ids.begin(), ids.end());
  std::unordered_set<const TaskRecord*> taken;
  std::vector<const TaskRecord*> chosen;
  for (const auto& [key, record] : store.tasks.records()) {
    if (wanted.count(TaskMap::id_of(key, record)) != 0 && taken.insert(&record).second) chosen.push_back(&record);
  }
  // Only the records asked for are searched for children; children added below are not searched in
  // turn, so grandchildren are left out.
  const std::size_t asked = chosen.size();
  for (std::size_t i = 0; i < asked; ++i) {
    const TaskRecord& parent = *chosen[i];
    // A record without a uid or a list cannot be matched as a parent.
    if (parent.uid.empty() || parent.list_id == nullptr) continue;
    for (const std::string& key : store.tasks.children_of(parent.uid)) {
      const TaskRecord* child = store.tasks.record(key);
      if (child == nullptr || child->list_id == nullptr || *child->list_id != *parent.list_id) continue;
      if (taken.insert(child).second) chosen.push_back(child);
    }
  }
  snapshot.tasks.reserve(chosen.size());
  for (const TaskRecord* record : chosen) {
    if (std::optional<Task> task = store.tasks.build(*record)) snapshot.tasks.push_back(std::move(*task));
  }
  // A task shown from a conflict is no record of the map.
  for (auto& [key, task] : tasks_waiting_in_conflicts(store)) {
    if (wanted.count(task.id) != 0) snapshot.tasks.push_back(std::move(task));
  }
  return snapshot;
}

}  // namespace tasks_core
