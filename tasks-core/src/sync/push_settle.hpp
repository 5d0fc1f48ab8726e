// Settling a write by the server's copy of its object: a write whose answer was lost or cut short, one refused with 412, and an object whose entity tag is not known, are judged by what the server holds, never guessed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dav/records.hpp"
#include "store/history.hpp"
#include "store/server_ops.hpp"
#include "store/store.hpp"
#include "sync/push_memory.hpp"

namespace tasks_core {

// What the server's copy said about a change.
enum class Settled {
  Done,       // the change is on the server (or the object is gone, as a deletion wanted)
  Resend,     // the server does not have it yet: the change stays pending (with the server's
              // current tag, where the object turned out to hold a text of ours)
  Conflict,   // the object changed elsewhere: the entry holds the server's copy and a conflict
              // holds the local side, both shown
  Untouched,  // the object is exactly as the change found it: nothing went through
};

// Settles `change` by `copy`, the server's object as fetched after the change was sent or refused
// with 412, or before a change without entity tag is sent (none: the server has no such object).
// Under the store's mutex held by the caller. The entry is left alone when it is gone. A copy whose
// content is the change's text, or a text of `memory`'s unsure writes, is this program's own write:
// its tag is taken and nothing conflicts. A copy that differs becomes a conflict that is shown at
// once (the entry takes the copy, the conflict the local text, the local text stays in the
// history); for an object moved away meanwhile, the conflict goes with the moved task and the old
// object is deleted under the copy's tag.
Settled settle_by_copy(Store& store, const PendingChange& change, const std::optional<FetchedObject>& copy,
                       PushMemory& memory);

// A task created here and deleted before its creation reached the server (a deletion without
// entity tag whose creation was never sent unanswered): the server never had it, so no request is
// needed; the tombstone goes, and an undo creates the task again. A copy that a move made returns
// its history to the old object when that object's deletion is still to be sent. Under the store's
// mutex; answers false (and changes nothing) for any other change, or when the entry changed since
// `change` was copied.
bool drop_unsent_creation(Store& store, const PendingChange& change, const PushMemory& memory);

// The deletion of `key` may have reached the server without an answer: an undo of it brings the
// task back as a pending replacement (never as synced), so that the server's state decides what is
// sent. Under the store's mutex.
void mark_deletion_unsure(Store& store, const std::string& key);

// A task moved into a list that already holds an object with its UID under another name (left
// there by an earlier move, or by another client; some servers refuse a second object with one
// UID): the moved task takes that object over. Same content: the entry becomes that object, synced;
// other content: the entry holds that object and a conflict holds the moved text. Under the
// store's mutex; answers false (and changes nothing) when `found` holds no such object or the
// entry changed since `change` was copied.
bool adopt_leftover(Store& store, const PendingChange& change, const std::vector<FetchedObject>& found);

}  // namespace tasks_core
