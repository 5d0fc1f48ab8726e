// Folding the server's answers to the push back into the store: the merge of each answer, which failures are the server's final refusal, changes the server refused, and the notices they make.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "dav/records.hpp"
#include "store/server_ops.hpp"
#include "store/store.hpp"

namespace tasks_core {

// True when a failed request is the server's final word on this change: a 4xx answer other than
// those that ask to try again later (407, 408, 421, 423, 425, 429). Everything else (no connection,
// refused credentials, TLS, a 5xx answer, a broken answer) leaves the change pending.
bool is_refusal(const CoreError& error);

// A write of `change` is about to be sent: the list of its entry forgets its ctag, so that the next
// run lists that list's objects again. A server may draw its ctag from the list's contents alone:
// an object created here and deleted by another client since gives back the very ctag the store
// last fetched, though the store still holds that object. Under the store's mutex held by the
// caller.
void forget_list_ctag_before_write(Store& store, const PendingChange& change);

// Merges the answer to one change into the store, under the store's mutex held by the caller: the
// entry is settled, kept pending when it was edited meanwhile, or replaced by a conflict (an edit
// whose object is gone). Appends the notice of a creation whose list is gone. A 412 is not merged
// here and changes nothing: it says only that the object is not as the change found it, which the
// server's copy settles (settle_by_copy).
void merge_outcome(Store& store, const PendingChange& change, const PutOutcome& outcome,
                   std::vector<std::string>& notices);

// What giving up a refused change did to its entry.
enum class RefusalEffect {
  None,      // the entry was gone or edited meanwhile: nothing changed (an edited entry is sent again)
  Removed,   // a new task that exists nowhere else was dropped
  Reverted,  // a modified task or a deletion is synced again with its old entity tag, ready for the
             // server's copy (its list, in `list_id`, lost its ctag)
  Held,      // the creation half of a move, whose old object is already deleted: kept pending
};

struct RefusalResult {
  RefusalEffect effect = RefusalEffect::None;
  std::string list_id;  // the entry's list (Reverted)
};

// Gives up a change the server refused (is_refusal), under the store's mutex held by the caller:
// logs it, appends its notice and reverts the entry when it is unchanged since the copy. A created
// entry that `moved_here` marks as the new object of a move whose old object the server already
// deleted stays pending instead, with a notice saying so, because dropping it would lose the task
// on both sides.
RefusalResult give_up_change(Store& store, const PendingChange& change, const CoreError& error, bool moved_here,
                             std::vector<std::string>& notices);

// Replaces a reverted entry with the server's copy fetched for the refusal, when the entry
// is still synced and unchanged since the copy; the refused text is kept in the task's history.
// Does nothing when the object is not among `objects`.
void apply_refetched_copy(Store& store, const PendingChange& change, const std::vector<FetchedObject>& objects);

}  // namespace tasks_core
