#include "sync/push_changes.hpp"

#include <optional>
#include <set>
#include <utility>

#include "store/server_ops.hpp"
#include "sync/push_merge.hpp"
#include "sync/push_requests.hpp"

namespace quorvel {

using tasks_core::CoreError;
using tasks_core::PendingChange;
using tasks_core::RefusalEffect;
using tasks_core::RefusalResult;
using tasks_core::Store;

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
    const std::set<std::string> created = tasks_core::creation_uids(changes);

    for (const PendingChange& change : changes) {
      auto url = home.resolve(change.href);
      if (!url.ok()) return CoreError::unexpected("invalid href " + change.href + ": " + url.error().text);

      auto answer = tasks_core::send_change(client, *url, change);
      if (!answer.ok()) {
        const CoreError& error = answer.error();
        if (!tasks_core::is_refusal(error)) return error;
        const bool moved_here = tasks_core::is_moved_here(memory, change);
        // The refusal completes only with the server's copy in hand: until it can be fetched the
        // change stays pending, unannounced, and is sent (and refused) again by a later push.
        std::optional<std::string> list_id;
        {
          auto locked = store.lock();
          list_id = tasks_core::list_to_revert(*locked, change);
        }
        tasks_core::ServerCopy copy;
        if (list_id) {
          auto fetched = tasks_core::fetch_server_copy(client, home, change, *list_id);
          if (!fetched.ok()) return std::move(fetched).error();
          copy = std::move(*fetched);
        }
        auto locked = store.lock();
        const RefusalResult refusal = tasks_core::give_up_change(*locked, change, error, moved_here, notices);
        if (refusal.effect == RefusalEffect::Held) held.insert({change.key, change.version});
        if (refusal.effect == RefusalEffect::Reverted && copy) tasks_core::apply_refetched_copy(*locked, change, *copy);
        continue;
      }

      tasks_core::remember_moves(memory, created, change, *answer);
      auto locked = store.lock();
      tasks_core::merge_outcome(*locked, change, *answer, notices);
    }
  }
  return {};
}

}  // namespace quorvel
