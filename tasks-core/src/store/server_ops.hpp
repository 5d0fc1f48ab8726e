// Store operations facing the server: the account, list changes the server accepted, the changes still to push and the time of a finished run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/store.hpp"

namespace tasks_core {

// One local change waiting for the push. Copied out of the store; owned by the caller.
struct PendingChange {
  std::string key;                         // the task key of the entry
  std::string href;                        // the entry's href
  std::string ics;                         // the whole text (a tombstone: its last text)
  std::string title;                       // the task's summary; empty when the text does not read as a task
  std::optional<std::string> etag;         // the entry's entity tag
  std::uint64_t version = 0;               // the entry's version stamp
  EntryState state = EntryState::Created;  // never Synced

  bool operator==(const PendingChange&) const = default;
};

// ---- account ----

// Stores the account. Another user name or calendar home (byte comparison) first empties the lists,
// entries, tasks, undo batches, conflicts, cached events and history and forgets the last
// synchronisation time; the same one keeps them all. Raises the revision, sets the dirty flag.
void set_account(Store& store, Account account);

// Takes the account out and empties everything set_account empties for another account. Raises the
// revision, sets the dirty flag. Answers the account taken out, if any.
std::optional<Account> clear_account(Store& store);

// ---- lists, after the server accepted the change ----

// Appends a new list (replacing any list with the same id) without order, ctag or read-only flag.
void add_list(Store& store, const std::string& id, const std::string& name, const std::optional<std::string>& color);

// Renames and/or recolours the first list with the id; a colour is never cleared. An unknown id
// changes nothing.
void edit_list(Store& store, const std::string& id, const std::optional<std::string>& name,
               const std::optional<std::string>& color);

// Removes every list with the id and every entry (whatever its state) and task of that list. Keeps
// their conflicts and history. Raises the revision and sets the dirty flag even when nothing matched.
void drop_list(Store& store, const std::string& id);

// ---- the push and the run ----

// One change per pending entry (tombstones included), in no particular order.
std::vector<PendingChange> pending_changes(const Store& store);

// Orders the changes by state, stably: deletions, then modifications, then creations.
std::vector<PendingChange> sort_pending_changes(std::vector<PendingChange> changes);

// The number of pending entries, tombstones included.
std::size_t pending_count(const Store& store);

// Stamps the last synchronisation time with the current time. Raises the revision, sets the dirty flag.
void mark_synced(Store& store);

}  // namespace tasks_core
