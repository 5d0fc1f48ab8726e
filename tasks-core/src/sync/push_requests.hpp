// The requests of a push: sending one pending change under its entity-tag precondition, and fetching the server's copy of a change it refused.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "dav/client.hpp"
#include "dav/records.hpp"
#include "store/server_ops.hpp"
#include "store/store.hpp"
#include "url/url.hpp"

namespace tasks_core {

// Sends one change to `url`: a deletion with If-Match on its tag (when it has one), a creation with
// If-None-Match: *, an edit with If-Match on its tag, or unconditionally when it has none.
Result<PutOutcome> send_change(const DavClient& client, const Url& url, const PendingChange& change);

// The list of the entry that giving up `change` would revert (an edit or a deletion whose entry is
// still as it was copied); none otherwise. Under the store's mutex held by the caller.
std::optional<std::string> list_to_revert(const Store& store, const PendingChange& change);

// The server's copy of a refused change's object: none when the server refused that request too.
using ServerCopy = std::optional<std::vector<FetchedObject>>;

// The server's copy of a refused edit or deletion, fetched before the change is given up, so that
// the reverted entry, which keeps its old entity tag, never goes on showing a text the server never
// took (a later run would not fetch it: the server's tag did not change). A temporary failure or
// refused credentials: the error, and the change must stay pending. The server refusing the
// request itself (the list is gone, for one): no copy; the refusal completes without it.
Result<ServerCopy> fetch_server_copy(const DavClient& client, const Url& home, const PendingChange& change,
                                     const std::string& list_id);

}  // namespace tasks_core
