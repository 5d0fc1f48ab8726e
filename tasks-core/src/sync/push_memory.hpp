// What one push leaves for the next: the moves whose old object is already deleted on the server, the writes whose outcome was never learnt, and how the push's answers keep them.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "dav/records.hpp"
#include "store/server_ops.hpp"

namespace tasks_core {

// Reached only under the synchronisation lock.
struct PushMemory {
  // UIDs of moved tasks whose old object a push deleted while the new object was still to be
  // created. Such a creation is never dropped when the server refuses it: the task would be gone on
  // both sides. An entry goes when the new object has been stored.
  std::set<std::string> moved_uids;
  // By task key, the texts of writes whose answer never came (lost, cut short, a 5xx), oldest
  // first: a server copy with the content of one of them is this program's own write, never
  // another client's change.
  std::map<std::string, std::vector<std::string>> unsure_texts;
  // Task keys whose deletion may have reached the server without an answer: a later write that
  // finds the object gone creates it again instead of seeing another client's deletion.
  std::set<std::string> unsure_deletions;
  // Task keys of creations whose outcome could not be learnt (no answer, and no look at the object
  // since): found gone later, the object may have been stored and deleted elsewhere meanwhile,
  // which only the user can tell.
  std::set<std::string> unsettled_creations;
  // Task keys of old objects of moved tasks whose changed content the move took along: their
  // deletion, under the tag of that content, is this program's own, and finding them gone marks no
  // undo as deleted elsewhere (the moved task, unless a shown conflict holds both its texts, still
  // waits in a conflict with that deletion).
  std::set<std::string> carried_keys;
  // The sync token of each task list (by list id) as the last synchronisation run listed the lists.
  std::map<std::string, std::string> list_sync_tokens;
  // By task key, the sync token of a creation's list taken before its first write whose outcome
  // was unknown: the list's changes since then tell whether that write ever stored the object.
  std::map<std::string, std::string> creation_sync_tokens;
  // Task keys of objects this program wrote or deleted (or may have) since the last run listed the
  // sync tokens: a change to such an object listed since then may be this program's own, so those
  // tokens cannot tell whether a later creation of it arrived.
  std::set<std::string> written_since_listing;
};

// The most texts kept per key in PushMemory::unsure_texts.
inline constexpr std::size_t kMaxUnsureTexts = 8;

// Remembers that the outcome of sending `change` is unknown.
void remember_unsure_write(PushMemory& memory, const PendingChange& change);

// Keeps, for a creation whose outcome is unknown, the sync token its list had before the write (the
// one the last run listed), unless one is kept already or this program wrote to the object since
// that token. Under the store's mutex held by the caller.
void remember_creation_token(PushMemory& memory, const Store& store, const PendingChange& change);

// Forgets what `memory` holds about the key once the store no longer has it pending.
void forget_settled(PushMemory& memory, const Store& store, const std::string& key);

// The UID of a change's text; empty when it does not read as a task.
std::string change_uid(const PendingChange& change);

// The UIDs of the creations among the changes.
std::set<std::string> creation_uids(const std::vector<PendingChange>& changes);

// Keeps the moves in `memory` after the server answered `change`: a deleted object whose UID a
// creation of the same pass (`created`) carries is the old half of a move; a stored creation ends
// its move. A failed precondition changes nothing.
void remember_moves(PushMemory& memory, const std::set<std::string>& created, const PendingChange& change,
                    const PutOutcome& answer);

// True when `change` is the creation of the new half of a move that `memory` knows.
bool is_moved_here(const PushMemory& memory, const PendingChange& change);

}  // namespace tasks_core
