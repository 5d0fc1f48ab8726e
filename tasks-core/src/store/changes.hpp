// What the pages are told after a change: the tasks changed and removed since a revision they hold, with the small parts of the store whole.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "json/json_record_text.hpp"
#include "model/task.hpp"
#include "store/conflicts.hpp"
#include "store/store.hpp"

namespace tasks_core {

// What changed from revision `from` to revision `to`, as changes_json_of_store writes it straight
// from the store (without ever building this record).
struct Changes {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  std::vector<Task> tasks;  // every task changed since `from` that exists at `to`
  std::vector<std::string> removed;
  std::vector<TaskList> lists;
  std::vector<ConflictView> conflicts;
  std::optional<Account> account;
  std::optional<std::string> last_sync;
  std::uint64_t pending = 0;
};

constexpr auto field_list(const Changes*) {
  using enum FieldUse;
  return fields("Changes", Field{"from", &Changes::from, required}, Field{"to", &Changes::to, required},
                Field{"tasks", &Changes::tasks, required}, Field{"removed", &Changes::removed, required},
                Field{"lists", &Changes::lists, required}, Field{"conflicts", &Changes::conflicts, required},
                Field{"account", &Changes::account}, Field{"lastSync", &Changes::last_sync},
                Field{"pending", &Changes::pending, required});
}

// The text changes_json_of_store writes.
using ChangesText = RecordText<Changes>;

// The tasks that wait in a conflict with a deletion made elsewhere, each with its task key: the
// store no longer holds their object, but the user's text stays in its list, shown as pending,
// until the user decides (unless the task lives on under another name). The snapshot shows them.
std::vector<std::pair<std::string, Task>> tasks_waiting_in_conflicts(const Store& store);

// Appends the lists as a JSON array, each without its ctag (only the cache file holds one).
void append_page_lists_json(std::string& out, const std::vector<TaskList>& lists);

// The revision has just risen (mark_changed): the tasks shown from conflicts are compared with
// those last seen, and the task map's sequence number is remembered for the new revision.
void note_revision(Store& store);

// The store was filled at once (reindex_all): the changes are counted from its revision on.
void start_change_log(Store& store);

// The lowest revision that changes can be counted from.
std::uint64_t changes_floor(const Store& store);

// One compact JSON object with the keys from, to, tasks, removed, lists, conflicts, account,
// lastSync and pending, in this order. `to` is the store's revision; `from` is the given revision,
// raised to the floor when below it (the pages then read the whole snapshot) and lowered to `to`
// when above it. `tasks` holds every task, written as the snapshot writes it, that changed after
// `from` and exists now; `removed` the id of every task shown at `from` or since that is not shown
// now; the rest is whole, as in the snapshot. With from equal to to, both lists are empty. The
// caller holds the store for the whole writing.
std::string changes_json_of_store(const Store& store, std::uint64_t from);

}  // namespace tasks_core
