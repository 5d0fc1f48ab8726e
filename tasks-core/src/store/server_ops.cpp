/*
 * Applies the store changes that follow from the server: switching or removing the account,
 * adding, editing and dropping lists, and reading pending entries for a push. The mutating
 * operations end with mark_changed, which raises the revision and sets the dirty flag. set_account
 * and clear_account share empty_account_data, so both wipe the same per-account state.
 * pending_changes reads store.pending_keys, so it relies on track_pending keeping that set in step
 * with the entries.
 */
#include "store/server_ops.hpp"

#include <algorithm>
#include <utility>

#include "base/clock.hpp"

namespace tasks_core {

namespace {

// Empties everything that belongs to one account; the counters keep their values.
void empty_account_data(Store& store) {
  store.lists.clear();
  store.entries.clear();
  store.tasks.clear();
  store.pending_keys.clear();
  // Bumping entries_generation makes the cached entry_list_ids set stale, and add_all tells the
  // change cache that every entry went at once.
  ++store.entries_generation;
  store.cache_changes.add_all();
  store.undo.clear();
  store.undo_own_texts.clear();
  store.conflicts.clear();
  store.events.clear();
  store.history.clear();
  store.last_sync.reset();
}

}  // namespace

// ---- account ----

void set_account(Store& store, Account account) {
  // The account counts as the same only when both the user name and the home URL match byte for
  // byte; having no account before counts as another account, so a first set_account also empties
  // the store.
  const bool same =
      store.account && store.account->username == account.username && store.account->home_url == account.home_url;
  if (!same) empty_account_data(store);
  store.account = std::move(account);
  mark_changed(store);
}

std::optional<Account> clear_account(Store& store) {
  // Moving out of an optional leaves it engaged, holding a moved-from Account, so the next line
  // still has to reset it.
  std::optional<Account> removed = std::move(store.account);
  store.account.reset();
  empty_account_data(store);
  mark_changed(store);
  return removed;
}

// ---- lists ----

void add_list(Store& store, const std::string& id, const std::string& name, const std::optional<std::string>& color) {
  // Erasing first means a re-added id appears once, at the end of the list order.
  std::erase_if(store.lists, [&](const TaskList& list) { return list.id == id; });
  TaskList list;
  list.id = id;
  list.name = name;
  list.color = color;
  store.lists.push_back(std::move(list));
  mark_changed(store);
}

void edit_list(Store& store, const std::string& id, const std::optional<std::string>& name,
               const std::optional<std::string>& color) {
  auto it = std::find_if(store.lists.begin(), store.lists.end(), [&](const TaskList& list) { return list.id == id; });
  if (it == store.lists.end()) return;
  if (name) it->name = *name;
  if (color) it->color = *color;
  mark_changed(store);
}

void drop_list(Store& store, const std::string& id) {
  std::erase_if(store.lists, [&](const TaskList& list) { return list.id == id; });
  for (auto it = store.entries.begin(); it != store.entries.end();) {
    if (it->second.list_id == id) {
      // erase_entry answers the iterator after the erased one, so the walk goes on; it also drops
      // the task and the pending key.
      it = erase_entry(store, it);
    } else {
      ++it;
    }
  }
  mark_changed(store);
}

// ---- the push and the run ----

std::vector<PendingChange> pending_changes(const Store& store) {
  std::vector<PendingChange> changes;
  changes.reserve(store.pending_keys.size());
  for (const std::string& key : store.pending_keys) {
    auto it = store.entries.find(key);
    // A key whose entry is gone or no longer pending is skipped rather than reported.
    if (it == store.entries.end() || !is_pending(it->second)) continue;
    const Entry& entry = it->second;
    // The text is read only for its title; a text that does not read still gives a change, with an
    // empty title.
    auto task = task_from_entry(entry.href, entry.list_id, entry.ics, true);
    changes.push_back(PendingChange{key, entry.href, entry.ics, task.ok() ? task.value().summary : std::string(),
                                    entry.etag, entry.version, entry.state});
  }
  return changes;
}

std::vector<PendingChange> sort_pending_changes(std::vector<PendingChange> changes) {
  // Higher state values come first; stable_sort keeps the order of pending_changes among changes
  // of equal state.
  std::stable_sort(changes.begin(), changes.end(), [](const PendingChange& a, const PendingChange& b) {
    return static_cast<int>(a.state) > static_cast<int>(b.state);
  });
  return changes;
}

std::size_t pending_count(const Store& store) { return store.pending_keys.size(); }

void mark_synced(Store& store) {
  store.last_sync = utc_time_text(now());
  mark_changed(store);
}

}  // namespace tasks_core
