// The snapshot: the whole store as the UI sees it (account, lists, tasks, pending count, shown conflicts), and its JSON text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/conflicts.hpp"
#include "store/store.hpp"

namespace tasks_core {

// An independent copy: it does not change when the store changes afterwards.
struct Snapshot {
  std::uint64_t revision = 0;
  std::optional<Account> account;
  std::vector<TaskList> lists;  // the store's order, without ctags
  // In no particular order; a task waiting in a conflict with a deletion made elsewhere is among
  // them (its local text, pending), so that it stays in its list until the user decides.
  std::vector<Task> tasks;
  std::optional<std::string> last_sync;
  std::uint64_t pending = 0;            // entries not synced, tombstones included
  std::vector<ConflictView> conflicts;  // ordered by at, then id
};

// The snapshot's JSON keys in order. Its writers below write the lists without their ctags.
constexpr auto field_list(const Snapshot*) {
  using enum FieldUse;
  return fields("Snapshot", Field{"revision", &Snapshot::revision, required}, Field{"account", &Snapshot::account},
                Field{"lists", &Snapshot::lists, required}, Field{"tasks", &Snapshot::tasks, required},
                Field{"lastSync", &Snapshot::last_sync}, Field{"pending", &Snapshot::pending, required},
                Field{"conflicts", &Snapshot::conflicts, required});
}

// Copies the store's state. Changes nothing.
Snapshot snapshot_of_store(const Store& store);

// The same with no tasks: the lists, account, status and conflicts alone, for a reader that needs
// nothing else (the quick-add box's choice of list), at a fraction of the cost.
Snapshot snapshot_of_store_without_tasks(const Store& store);

// One compact JSON object with the keys revision, account, lists, tasks, lastSync, pending and
// conflicts, in this order.
std::string snapshot_to_json(const Snapshot& snapshot);

// The same text as snapshot_to_json(snapshot_of_store(store)), written from the store itself without
// copying its tasks: for a large store, about half the memory and time. The caller holds the store
// for the whole writing.
std::string snapshot_json_of_store(const Store& store);

}  // namespace tasks_core
