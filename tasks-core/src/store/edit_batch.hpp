// Edits of several tasks applied as one: all of them, or none.
#pragma once

#include <vector>

#include "base/result.hpp"
#include "model/task_requests.hpp"
#include "store/store.hpp"

namespace tasks_core {

// Applies the updates in their order. First every update is checked (its task live, the task's
// list present and writable); then every patch is worked out on scratch copies of the stored texts,
// all as of one moment, the same id seeing the patches before it; only when all of them succeed
// is the store changed, each update then recording its version and raising the revision by one.
// The first failing check, or else the first failing patch, is the answer, with nothing changed.
Status edit_tasks(Store& store, const std::vector<TaskUpdate>& updates);

}  // namespace tasks_core
