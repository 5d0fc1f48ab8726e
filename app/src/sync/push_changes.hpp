// Sending the store's pending changes to the server: deletions, then modifications, then creations, each under an entity-tag precondition, with each answer merged back as it arrives.
#pragma once

#include <string>
#include <vector>

#include "base/result.hpp"
#include "dav/client.hpp"
#include "guarded.hpp"
#include "store/store.hpp"
#include "sync/push_memory.hpp"
#include "url/url.hpp"

namespace quorvel {

using tasks_core::PushMemory;

// The most passes one push makes over the pending changes.
inline constexpr int kMaxPushPasses = 5;

// Sends every pending change, in passes of at most kMaxPushPasses: each pass copies the pending
// changes under the store's mutex, then sends them one by one without it and merges each answer
// back under it, so that an entry edited while its request was under way stays pending for the
// next pass (a change altered before its turn waits for the next pass too).
//
// Nothing is guessed about a write whose outcome is not known, nor is any request ever sent
// without a precondition to an object that may exist; the server's copy of the object, fetched
// with GET, settles it (sync/push_settle.hpp):
// - a 412: the copy shows whether the write went through after all (its content is ours), never
//   happened (the tag is unchanged: sent again), or met a change made elsewhere (a conflict,
//   shown at once, holding both sides);
// - a request that never reached the server (no connection, a failed TLS handshake, not written
//   whole) or a 503: nothing went through; the push ends with its error, the change pending as it
//   is, nothing remembered as unsure;
// - no usable answer (the connection closed, an answer cut short, a 5xx, a throttled request): the
//   write is remembered as unsure and the copy settles it the same way; while the copy cannot be
//   had, or shows that nothing went through, the push ends with the request's error and the change
//   stays pending; an undo of such a deletion brings the task back as a pending replacement;
// - a deletion: the copy is looked at before it is sent; an object found gone or changed then was
//   deleted or changed elsewhere, and one found gone after a lost answer is this deletion's own;
// - a stored object whose answer has no entity tag: the copy gives the tag;
// - an edit without entity tag, or the deletion of an object whose creation is unsure: the copy
//   is looked at before anything is sent;
// - a creation whose outcome that copy could not settle: looked at before it is sent again; found
//   gone then, its list's changes since the sync token the last run listed (taken before the
//   write) tell whether it was stored and deleted elsewhere meanwhile (it waits in a conflict) or
//   never arrived (sent again with If-None-Match: *; so too, logged, without a token, or when this
//   program wrote to the object since that token, since its own write shows among those changes);
// - the creation of a moved task: its new list is first searched for an object with its UID under
//   another name, which the task then takes over (also after a 409 from a server that refuses a
//   second object with one UID).
// Refused credentials end the push at once. A change the server refuses outright is given up with
// a notice (see sync/push_merge.hpp); an edit or a deletion only once the server's copy of its
// object has been fetched to show in its place: while that fetch fails, the refused change stays
// pending, without notice, and the push ends with the fetch's error. An href that cannot be
// resolved against `home` ends the push with CoreError::Unexpected "invalid href {}: {}". Success
// also when changes are still pending after the last pass. A creation that `memory` (or this push)
// knows as the new half of a move whose old object is deleted is kept pending when refused; this
// push does not send it again.
//
// The caller holds the synchronisation lock for the whole call and must not hold the store's
// mutex. Blocking: network requests are made on the calling thread.
tasks_core::Status push_changes(Guarded<tasks_core::Store>& store, const tasks_core::DavClient& client,
                                const tasks_core::Url& home, std::vector<std::string>& notices, PushMemory& memory);

}  // namespace quorvel
