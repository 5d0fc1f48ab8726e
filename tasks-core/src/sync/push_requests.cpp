/*
 * Sends one pending change and, when the server refuses it, fetches the server's copy of the
 * object. fetch_server_copy separates temporary failures, which return an error so the change
 * stays pending, from refusals, which return an empty copy.
 */
#include "sync/push_requests.hpp"

#include <utility>

#include "base/log.hpp"
#include "dav/requests.hpp"
#include "sync/push_merge.hpp"

namespace tasks_core {

Result<PutOutcome> send_change(const DavClient& client, const Url& url, const PendingChange& change) {
  switch (change.state) {
    case EntryState::Deleted:
      return delete_object(client, url, change.etag);
    case EntryState::Created:
      return put_object(client, url, change.ics, Precondition::if_none_match());
    case EntryState::Modified:
    // A Synced change falls through to the edit path.
    case EntryState::Synced:
      break;
  }
  // With no tag, the edit is sent unconditionally.
  return put_object(client, url, change.ics,
                    change.etag ? Precondition::if_match(*change.etag) : Precondition::unconditional());
}

std::optional<std::string> list_to_revert(const Store& store, const PendingChange& change) {
  // A refused creation is removed rather than reverted, so it names no list.
  if (change.state == EntryState::Created) return std::nullopt;
  auto it = store.entries.find(change.key);
  if (it == store.entries.end() || it->second.version != change.version) return std::nullopt;
  return it->second.list_id;
}

Result<ServerCopy> fetch_server_copy(const DavClient& client, const Url& home, const PendingChange& change,
                                     const std::string& list_id) {
  auto collection = home.resolve(list_id);
  // An unresolvable list URL is handled like a refusal, giving no copy.
  if (!collection.ok()) return ServerCopy();
  auto fetched = fetch_objects(client, *collection, {change.href});
  if (fetched.ok()) return ServerCopy(std::move(*fetched));
  log_info(log_target::sync, "could not fetch the server's copy of {}: {}", change.href,
           core_error_message(fetched.error()));
  // Only a final refusal gives an empty copy; any other failure is passed back.
  if (!is_refusal(fetched.error())) return std::move(fetched).error();
  return ServerCopy();
}

}  // namespace tasks_core
