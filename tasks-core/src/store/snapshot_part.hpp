// A part of the snapshot: the lists, account and status with only some of the tasks, for a page that draws its first screen before the whole snapshot has crossed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "store/snapshot.hpp"

namespace tasks_core {

// The most task ids one part may name.
inline constexpr std::size_t kMaxSnapshotPartIds = 200;

// The snapshot of the store with, as its tasks, those whose ids are given and the tasks of the same
// list whose parent is one of them (a row's subtask counts need them), each once, as the store
// holds them now; ids of no task are passed over. Changes nothing.
Snapshot snapshot_of_store_part(const Store& store, const std::vector<std::string>& ids);

}  // namespace tasks_core
