#include "sync/push_changes.hpp"

#include <optional>
#include <set>
#include <utility>

#include "base/log.hpp"
#include "dav/requests.hpp"
#include "store/server_ops.hpp"
#include "sync/push_merge.hpp"

namespace quorvel {

using tasks_core::CoreError;
using tasks_core::EntryState;
using tasks_core::PendingChange;
using tasks_core::PutOutcome;
using tasks_core::Result;
using tasks_core::Store;

namespace {

Result<PutOutcome> send_change(const tasks_core::DavClient& client, const tasks_core::Url& url,
                               const PendingChange& change) {
  switch (change.state) {
    case EntryState::Deleted:
      return tasks_core::delete_object(client, url, change.etag);
    case EntryState::Created:
      return tasks_core::put_object(client, url, change.ics, tasks_core::Precondition::if_none_match());
    case EntryState::Modified:
    case EntryState::Synced:
      break;
  }
  return tasks_core::put_object(client, url, change.ics,
                                change.etag ? tasks_core::Precondition::if_match(*change.etag)
                                            : tasks_core::Precondition::unconditional());
}

// The UID of a change's text; empty when it does not read as a task.
std::string change_uid(const PendingChange& change) {
  auto task = tasks_core::task_from_entry(change.href, "", change.ics, true);
  return task.ok() ? task->uid : std::string();
}

// The list of the entry that giving up `change` would revert (an edit or a deletion whose entry is
// still as it was copied); none otherwise.
std::optional<std::string> list_to_revert(Guarded<Store>& store, const PendingChange& change) {
  if (change.state == EntryState::Created) return std::nullopt;
  auto locked = store.lock();
  auto it = locked->entries.find(change.key);
  if (it == locked->entries.end() || it->second.version != change.version) return std::nullopt;
  return it->second.list_id;
}

using ServerCopy = std::optional<std::vector<tasks_core::FetchedObject>>;

// The server's copy of a refused edit or deletion, fetched before the change is given up, so that
// the reverted entry, which keeps its old entity tag, never goes on showing a text the server never
// took (a later run would not fetch it: the server's tag did not change). A temporary failure or
// refused credentials: the error, and the change must stay pending. The server refusing the
// request itself (the list is gone, for one): no copy; the refusal completes without it.
Result<ServerCopy> fetch_server_copy(const tasks_core::DavClient& client, const tasks_core::Url& home,
                                     const PendingChange& change, const std::string& list_id) {
  auto collection = home.resolve(list_id);
  if (!collection.ok()) return ServerCopy();
  auto fetched = tasks_core::fetch_objects(client, *collection, {change.href});
  if (fetched.ok()) return ServerCopy(std::move(*fetched));
  tasks_core::log_info(tasks_core::log_target::sync, "could not fetch the server's copy of {}: {}", change.href,
                       tasks_core::core_error_message(fetched.error()));
  if (!is_refusal(fetched.error())) return std::move(fetched).error();
  return ServerCopy();
}

// The UIDs of the creations among the changes.
std::set<std::string> creation_uids(const std::vector<PendingChange>& changes) {
  std::set<std::string> uids;
  for (const PendingChange& change : changes) {
    if (change.state != EntryState::Created) continue;
    if (std::string uid = change_uid(change); !uid.empty()) uids.insert(std::move(uid));
  }
  return uids;
}

// Keeps the moves in `memory`: a deleted object whose UID a creation of the same pass carries is
// the old half of a move; a stored creation ends its move.
void remember_moves(PushMemory& memory, const std::set<std::string>& created, const PendingChange& change,
                    const PutOutcome& answer) {
  if (answer.kind == PutOutcome::Kind::PreconditionFailed) return;
  if (change.state == EntryState::Created) {
    if (answer.kind == PutOutcome::Kind::Stored && !memory.moved_uids.empty()) memory.moved_uids.erase(change_uid(change));
  } else if (change.state == EntryState::Deleted) {
    if (std::string uid = change_uid(change); !uid.empty() && created.count(uid) != 0) memory.moved_uids.insert(uid);
  }
}

}  // namespace

tasks_core::Status push_changes(Guarded<Store>& store, const tasks_core::DavClient& client,
                                const tasks_core::Url& home, std::vector<std::string>& notices, PushMemory& memory) {
  // Creations kept pending after a refusal, by key and version: not sent again by this push.
  std::set<std::pair<std::string, std::uint64_t>> held;

  for (int pass = 0; pass < kMaxPushPasses; ++pass) {
    std::vector<PendingChange> changes;
    {
      auto locked = store.lock();
      changes = tasks_core::sort_pending_changes(tasks_core::pending_changes(*locked));
    }
    std::erase_if(changes, [&](const PendingChange& c) { return held.count({c.key, c.version}) != 0; });
    if (changes.empty()) return {};
    const std::set<std::string> created = creation_uids(changes);

    for (const PendingChange& change : changes) {
      auto url = home.resolve(change.href);
      if (!url.ok()) return CoreError::unexpected("invalid href " + change.href + ": " + url.error().text);

      auto answer = send_change(client, *url, change);
      if (!answer.ok()) {
        const CoreError& error = answer.error();
        if (!is_refusal(error)) return error;
        const bool moved_here =
            change.state == EntryState::Created && memory.moved_uids.count(change_uid(change)) != 0;
        // The refusal completes only with the server's copy in hand: until it can be fetched the
        // change stays pending, unannounced, and is sent (and refused) again by a later push.
        ServerCopy copy;
        if (const auto list_id = list_to_revert(store, change)) {
          auto fetched = fetch_server_copy(client, home, change, *list_id);
          if (!fetched.ok()) return std::move(fetched).error();
          copy = std::move(*fetched);
        }
        auto locked = store.lock();
        const RefusalResult refusal = give_up_change(*locked, change, error, moved_here, notices);
        if (refusal.effect == RefusalEffect::Held) held.insert({change.key, change.version});
        if (refusal.effect == RefusalEffect::Reverted && copy) apply_refetched_copy(*locked, change, *copy);
        continue;
      }

      remember_moves(memory, created, change, *answer);
      auto locked = store.lock();
      merge_outcome(*locked, change, *answer, notices);
    }
  }
  return {};
}

}  // namespace quorvel
