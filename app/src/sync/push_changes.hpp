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
// next pass. A change the server refuses outright is given up with a notice (see sync/push_merge.hpp);
// an edit or a deletion only once the server's copy of its object has been fetched to show in its
// place: while that fetch fails as below, the refused change stays pending, without notice, and
// the push ends with the fetch's error. Any other failure (no connection, refused credentials, TLS,
// a 5xx answer, a throttled or broken answer) ends the push with that error and every change not
// yet settled stays pending. An href that cannot be resolved against `home` ends it with
// CoreError::Unexpected "invalid href {}: {}". Success also when changes are still pending after
// the last pass. A creation that `memory` (or this push) knows as the new half of a move whose old
// object is deleted is kept pending when refused; this push does not send it again.
//
// The caller holds the synchronisation lock for the whole call and must not hold the store's
// mutex. Blocking: network requests are made on the calling thread.
tasks_core::Status push_changes(Guarded<tasks_core::Store>& store, const tasks_core::DavClient& client,
                                const tasks_core::Url& home, std::vector<std::string>& notices, PushMemory& memory);

}  // namespace quorvel
