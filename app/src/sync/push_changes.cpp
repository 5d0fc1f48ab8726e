#include "sync/push_changes.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "base/log.hpp"
#include "dav/requests.hpp"
#include "store/server_ops.hpp"
#include "sync/push_merge.hpp"
#include "sync/push_requests.hpp"
#include "sync/push_settle.hpp"

namespace quorvel {

using tasks_core::CoreError;
using tasks_core::EntryState;
using tasks_core::FetchedObject;
using tasks_core::PendingChange;
using tasks_core::PutOutcome;
using tasks_core::RefusalEffect;
using tasks_core::RefusalResult;
using tasks_core::Settled;
using tasks_core::Store;

namespace {

// What one push knows while it runs.
struct PushRun {
  Guarded<Store>& store;
  const tasks_core::DavClient& client;
  const tasks_core::Url& home;
  std::vector<std::string>& notices;
  PushMemory& memory;
};

// Settles the change by the server's copy of its object and forgets what is settled.
Settled settle(PushRun& run, const PendingChange& change, const std::optional<FetchedObject>& copy) {
  auto locked = run.store.lock();
  const Settled settled = tasks_core::settle_by_copy(*locked, change, copy, run.memory);
  run.memory.unsettled_creations.erase(change.key);  // looked at now
  tasks_core::forget_settled(run.memory, *locked, change.key);
  return settled;
}

// A change that must not be sent as it stands, because it could reach an object that exists with
// no precondition at all (an edit without entity tag, or the deletion of an object whose creation
// may have reached the server unanswered), or because it could bring back an object deleted
// elsewhere (a creation whose outcome no look has settled yet).
bool must_look_first(const PendingChange& change, const PushMemory& memory) {
  if (change.etag) return false;
  if (change.state == EntryState::Modified) return true;
  if (change.state == EntryState::Created) return memory.unsettled_creations.count(change.key) != 0;
  return change.state == EntryState::Deleted && memory.unsure_texts.count(change.key) != 0;
}

// The creation of a moved task, which its new list may already hold under another name.
bool is_moved_creation(const PendingChange& change, const PushMemory& memory, const std::set<std::string>& deleted) {
  if (change.state != EntryState::Created) return false;
  const std::string uid = tasks_core::change_uid(change);
  return !uid.empty() && (memory.moved_uids.count(uid) != 0 || deleted.count(uid) != 0);
}

// Looks in the change's list for an object that carries its UID under another name and takes it
// over; true when it did. A failed look changes nothing: the creation is sent as it is.
bool took_over_leftover(PushRun& run, const PendingChange& change) {
  std::string list_id;
  {
    auto locked = run.store.lock();
    auto it = locked->entries.find(change.key);
    if (it == locked->entries.end()) return false;
    list_id = it->second.list_id;
  }
  auto collection = run.home.resolve(list_id);
  if (!collection.ok()) return false;
  auto found = tasks_core::find_objects_by_uid(run.client, *collection, tasks_core::change_uid(change));
  if (!found.ok()) return false;
  auto locked = run.store.lock();
  if (!tasks_core::adopt_leftover(*locked, change, *found)) return false;
  tasks_core::log_info(tasks_core::log_target::sync, "{} takes over the copy of its task already in {}", change.href,
                       list_id);
  run.memory.moved_uids.erase(tasks_core::change_uid(change));
  tasks_core::forget_settled(run.memory, *locked, change.key);
  return true;
}

// The server refused the change outright: the refusal path, once the server's copy of an edit or
// deletion is in hand. Answers an error that ends the push, or none.
std::optional<CoreError> refuse(PushRun& run, const PendingChange& change, const CoreError& error,
                                std::set<std::pair<std::string, std::uint64_t>>& held) {
  const bool moved_here = tasks_core::is_moved_here(run.memory, change);
  // The refusal completes only with the server's copy in hand: until it can be fetched the change
  // stays pending, unannounced, and is sent (and refused) again by a later push.
  std::optional<std::string> list_id;
  {
    auto locked = run.store.lock();
    list_id = tasks_core::list_to_revert(*locked, change);
  }
  tasks_core::ServerCopy copy;
  if (list_id) {
    auto fetched = tasks_core::fetch_server_copy(run.client, run.home, change, *list_id);
    if (!fetched.ok()) return std::move(fetched).error();
    copy = std::move(*fetched);
  }
  auto locked = run.store.lock();
  const RefusalResult refusal = tasks_core::give_up_change(*locked, change, error, moved_here, run.notices);
  if (refusal.effect == RefusalEffect::Held) held.insert({change.key, change.version});
  if (refusal.effect == RefusalEffect::Reverted && copy) tasks_core::apply_refetched_copy(*locked, change, *copy);
  tasks_core::forget_settled(run.memory, *locked, change.key);
  return std::nullopt;
}

// The request got no usable answer: it may or may not have reached the server. The server's copy
// says which; while it cannot be had, or shows that nothing went through, the push ends with the
// request's error and the change stays pending, remembered as unsure.
std::optional<CoreError> settle_unknown_outcome(PushRun& run, const PendingChange& change, const tasks_core::Url& url,
                                                const CoreError& error) {
  tasks_core::log_info(tasks_core::log_target::sync, "no answer to the {} of {}: {}",
                       change.state == EntryState::Deleted ? "deletion" : "write", change.href,
                       tasks_core::core_error_message(error));
  {
    auto locked = run.store.lock();
    tasks_core::remember_unsure_write(run.memory, change);
    tasks_core::remember_creation_token(run.memory, *locked, change);
    if (change.state == EntryState::Deleted) tasks_core::mark_deletion_unsure(*locked, change.key);
  }
  auto copy = tasks_core::get_object(run.client, url);
  if (!copy.ok()) {
    if (change.state == EntryState::Created) run.memory.unsettled_creations.insert(change.key);
    return error;
  }
  if (settle(run, change, *copy) != Settled::Untouched) return std::nullopt;
  // The object is as the change found it: nothing went through, and nothing is unsure any more.
  run.memory.unsure_texts.erase(change.key);
  run.memory.unsure_deletions.erase(change.key);
  return error;
}

// Merges an answer. A 412, and a stored object whose answer carries no entity tag, are settled by
// the server's copy; a failure to fetch it ends the push with the change still pending.
std::optional<CoreError> merge_answer(PushRun& run, const PendingChange& change, const tasks_core::Url& url,
                                      const PutOutcome& answer) {
  const bool tagless_write =
      answer.kind == PutOutcome::Kind::Stored && change.state != EntryState::Deleted && !answer.etag;
  if (answer.kind == PutOutcome::Kind::PreconditionFailed || tagless_write) {
    auto copy = tasks_core::get_object(run.client, url);
    if (!copy.ok()) {
      if (tagless_write) {
        // Stored, but under a tag not known: the change stays pending and is settled next time.
        auto locked = run.store.lock();
        tasks_core::remember_unsure_write(run.memory, change);
        tasks_core::remember_creation_token(run.memory, *locked, change);
        if (change.state == EntryState::Created) run.memory.unsettled_creations.insert(change.key);
      }
      return std::move(copy).error();
    }
    settle(run, change, *copy);
    return std::nullopt;
  }
  // An object found gone: a deletion that finds it gone was perhaps another client's (which a move
  // must not undo), and an edit that finds it gone was perhaps this program's own deletion.
  if (answer.kind == PutOutcome::Kind::Gone &&
      (change.state == EntryState::Deleted ||
       (change.state == EntryState::Modified && run.memory.unsure_deletions.count(change.key) != 0))) {
    settle(run, change, std::nullopt);
    return std::nullopt;
  }
  auto locked = run.store.lock();
  tasks_core::merge_outcome(*locked, change, answer, run.notices);
  tasks_core::forget_settled(run.memory, *locked, change.key);
  return std::nullopt;
}

// A creation whose outcome no look settled is found gone (when it is sent again, or when its
// deletion, say by a move, is): it never arrived, or it was stored and deleted elsewhere since. One look at the object cannot tell; its list's changes since the sync
// token taken before the write can: listed, the object was stored (the user decides, in a conflict
// with that deletion); not listed, it never arrived and is sent again with If-None-Match: *.
// Without a token (the server gives none, no longer knows the one kept, or has no such report, or
// this program itself wrote to the object after it, a change the list would show as well) it is
// sent again too, and logged: a brand-new object deleted by another client within seconds of
// its creation is far rarer than a cut connection, and the user's text is kept either way. A
// failure to ask (no connection, a 5xx) ends the push with the creation still unsettled.
std::optional<CoreError> judge_vanished_creation(PushRun& run, const PendingChange& change) {
  std::string list_id;
  {
    auto locked = run.store.lock();
    auto entry = locked->entries.find(change.key);
    if (entry == locked->entries.end()) return std::nullopt;
    list_id = entry->second.list_id;
  }
  auto token = run.memory.creation_sync_tokens.find(change.key);
  auto collection = run.home.resolve(list_id);
  if (token != run.memory.creation_sync_tokens.end() && collection.ok()) {
    auto changed = tasks_core::members_changed_since(run.client, *collection, token->second);
    if (changed.ok()) {
      const bool stored = std::any_of(changed->begin(), changed->end(), [&](const std::string& path) {
        return tasks_core::task_key(path) == change.key;
      });
      tasks_core::log_info(tasks_core::log_target::sync, "{} {} since its creation was sent", change.href,
                           stored ? "was stored and deleted" : "never arrived");
      if (!stored) run.memory.unsettled_creations.erase(change.key);
      return std::nullopt;
    }
    const CoreError& error = changed.error();
    const bool unsupported =
        error.kind == CoreError::Kind::Http && (tasks_core::is_refusal(error) || error.status == 501);
    if (!unsupported) return error;
  }
  tasks_core::log_warn(tasks_core::log_target::sync,
                       "{} is gone, and no sync token of its list tells whether its creation arrived: sent again",
                       change.href);
  run.memory.unsettled_creations.erase(change.key);
  return std::nullopt;
}

bool is_stale(Guarded<Store>& store, const PendingChange& change) {
  auto locked = store.lock();
  auto it = locked->entries.find(change.key);
  return it == locked->entries.end() || it->second.version != change.version;
}

// The UIDs of the deletions among the changes.
std::set<std::string> deletion_uids(const std::vector<PendingChange>& changes) {
  std::set<std::string> uids;
  for (const PendingChange& change : changes) {
    if (change.state != EntryState::Deleted) continue;
    if (std::string uid = tasks_core::change_uid(change); !uid.empty()) uids.insert(std::move(uid));
  }
  return uids;
}

}  // namespace

tasks_core::Status push_changes(Guarded<Store>& store, const tasks_core::DavClient& client, const tasks_core::Url& home,
                                std::vector<std::string>& notices, PushMemory& memory) {
  PushRun run{store, client, home, notices, memory};
  // Creations kept pending after a refusal, by key and version: not sent again by this push.
  std::set<std::pair<std::string, std::uint64_t>> held;
  // Objects whose deletion this push looked at first, by key and version.
  std::set<std::pair<std::string, std::uint64_t>> looked;

  for (int pass = 0; pass < kMaxPushPasses; ++pass) {
    std::vector<PendingChange> changes;
    {
      auto locked = store.lock();
      changes = tasks_core::sort_pending_changes(tasks_core::pending_changes(*locked));
    }
    std::erase_if(changes, [&](const PendingChange& c) { return held.count({c.key, c.version}) != 0; });
    if (changes.empty()) return {};
    const std::set<std::string> created = tasks_core::creation_uids(changes);
    const std::set<std::string> deleted = deletion_uids(changes);

    for (const PendingChange& change : changes) {
      auto url = home.resolve(change.href);
      if (!url.ok()) return CoreError::unexpected("invalid href " + change.href + ": " + url.error().text);
      // Changed or settled since the pass began (by a command, or by what an earlier answer of this
      // pass showed): what is left of it goes in the next pass.
      if (is_stale(store, change)) continue;

      {
        auto locked = store.lock();
        if (tasks_core::drop_unsent_creation(*locked, change, memory)) continue;
      }
      // An object is looked at before its deletion is sent: one found gone or changed then was
      // deleted or changed elsewhere (a move does not silently undo that deletion; an undo of this
      // one brings the task back in a conflict with it), and should the deletion's answer be lost,
      // an object found gone afterwards is this program's own doing.
      if (change.state == EntryState::Deleted && change.etag && looked.insert({change.key, change.version}).second) {
        auto copy = tasks_core::get_object(client, *url);
        if (!copy.ok()) return std::move(copy).error();
        if (!*copy || ((*copy)->etag && (*copy)->etag != change.etag)) {
          settle(run, change, *copy);
          continue;
        }
      }
      if (must_look_first(change, memory)) {
        auto copy = tasks_core::get_object(client, *url);
        if (!copy.ok()) return std::move(copy).error();
        // A creation without answer found gone, or the deletion of such a creation (the task was
        // deleted or moved away since): whether the server ever had it decides.
        if (!*copy && memory.unsettled_creations.count(change.key) != 0) {
          if (auto stop = judge_vanished_creation(run, change)) return *stop;
        }
        settle(run, change, *copy);
        continue;  // what is still to send goes in the next pass, under the tag now known
      }
      if (is_moved_creation(change, memory, deleted) && took_over_leftover(run, change)) continue;

      {
        auto locked = store.lock();
        tasks_core::forget_list_ctag_before_write(*locked, change);
      }
      auto answer = tasks_core::send_change(client, *url, change);
      if (!answer.ok()) {
        const CoreError& error = answer.error();
        if (error.kind == CoreError::Kind::Auth) return error;
        if (tasks_core::is_refusal(error)) {
          // A list that refuses a second object with one UID: the task may be there already.
          if (error.status == 409 && change.state == EntryState::Created && took_over_leftover(run, change)) continue;
          if (auto stop = refuse(run, change, error, held)) return *stop;
          continue;
        }
        // Nothing went through: the request never reached the server (no connection, no TLS
        // handshake, not written whole), or the server (or a proxy in front of it) would not take
        // it now (503). The change stays pending as it is, nothing is unsure, and a later push
        // sends it again. Any other failure (written, its answer lost or cut short) leaves the
        // outcome unknown.
        if (error.not_sent || (error.kind == CoreError::Kind::Http && error.status == 503)) return error;
        auto stop = settle_unknown_outcome(run, change, *url, error);
        memory.written_since_listing.insert(change.key);  // it may have reached the object
        if (stop) return *stop;
        continue;
      }
      tasks_core::remember_moves(memory, created, change, *answer);
      auto stop = merge_answer(run, change, *url, *answer);
      if (answer->kind != PutOutcome::Kind::PreconditionFailed) memory.written_since_listing.insert(change.key);
      if (stop) return *stop;
    }
  }
  return {};
}

}  // namespace quorvel
