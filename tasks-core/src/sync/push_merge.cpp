#include "sync/push_merge.hpp"

#include <algorithm>
#include <utility>

#include "base/clock.hpp"
#include "base/log.hpp"
#include "store/history.hpp"
#include "store/local_ops.hpp"
#include "store/remote_merge.hpp"

namespace tasks_core {

namespace {

// The first list with the id forgets its ctag, so that the next run lists its objects again.
void clear_list_ctag(Store& store, const std::string& list_id) {
  auto list = std::find_if(store.lists.begin(), store.lists.end(), [&](const TaskList& l) { return l.id == list_id; });
  if (list != store.lists.end()) list->ctag.reset();
}

void store_conflict(Store& store, const PendingChange& change, const std::string& list_id,
                    std::optional<std::string> local, bool remote_deleted, bool awaiting) {
  Conflict conflict;
  conflict.href = change.href;
  conflict.list_id = list_id;
  conflict.at = utc_time_text(now());
  conflict.local = std::move(local);
  conflict.remote_deleted = remote_deleted;
  conflict.awaiting = awaiting;
  store.conflicts[change.key] = std::move(conflict);
}

void finish_change(Store& store, const std::string& key) { mark_changed(store, key); }

void merge_deletion(Store& store, const PendingChange& change, Entry& entry, bool unchanged) {
  // Stored or Gone: the server no longer has the object.
  if (unchanged) {
    keep_text_for_undo(store, change.key);
    store.entries.erase(change.key);
    return;
  }
  entry.etag.reset();
  // Restored or edited meanwhile: the local task lives on and is created again. Deleted again
  // meanwhile: it stays a pending deletion, which the next pass settles.
  if (entry.state != EntryState::Deleted) entry.state = EntryState::Created;
}

void merge_write(Store& store, const PendingChange& change, const PutOutcome& outcome, Entry& entry, bool unchanged,
                 std::vector<std::string>& notices) {
  switch (outcome.kind) {
    case PutOutcome::Kind::Stored:
      entry.etag = outcome.etag;
      if (unchanged) {
        entry.state = EntryState::Synced;
      } else if (entry.state != EntryState::Deleted) {
        entry.state = EntryState::Modified;
      }
      // Deleted meanwhile: the deletion stays pending and now carries the stored text's tag.
      return;
    case PutOutcome::Kind::PreconditionFailed:
      return;  // never merged here (see merge_outcome)
    case PutOutcome::Kind::Gone: {
      const std::string list_id = entry.list_id;
      std::optional<std::string> local = conflict_local_side(store, change.key, entry.ics);
      store.entries.erase(change.key);
      if (change.state == EntryState::Modified) {
        store_conflict(store, change, list_id, std::move(local), true, false);
      } else {
        notices.push_back(vanished_list_notice(change.title));
      }
      return;
    }
  }
}

}  // namespace

bool is_refusal(const CoreError& error) {
  if (error.kind != CoreError::Kind::Http) return false;
  if (error.status < 400 || error.status > 499) return false;
  switch (error.status) {
    case 407:  // a proxy wants credentials
    case 408:  // request timeout
    case 421:  // misdirected: another connection may do
    case 423:  // locked by someone else for now
    case 425:  // too early
    case 429:  // too many requests
      return false;
    default:
      return true;
  }
}

void forget_list_ctag_before_write(Store& store, const PendingChange& change) {
  auto entry = store.entries.find(change.key);
  if (entry == store.entries.end()) return;
  auto list = std::find_if(store.lists.begin(), store.lists.end(),
                           [&](const TaskList& l) { return l.id == entry->second.list_id; });
  if (list == store.lists.end() || !list->ctag) return;
  list->ctag.reset();
  mark_changed(store, Seen::no);
}

void merge_outcome(Store& store, const PendingChange& change, const PutOutcome& outcome,
                   std::vector<std::string>& notices) {
  if (outcome.kind == PutOutcome::Kind::PreconditionFailed) return;
  auto it = store.entries.find(change.key);
  if (it == store.entries.end()) return;  // removed meanwhile, for example with its list
  Entry& entry = it->second;
  const bool unchanged = entry.version == change.version;
  if (change.state == EntryState::Deleted) {
    merge_deletion(store, change, entry, unchanged);
  } else {
    merge_write(store, change, outcome, entry, unchanged, notices);
  }
  finish_change(store, change.key);
}

RefusalResult give_up_change(Store& store, const PendingChange& change, const CoreError& error, bool moved_here,
                             std::vector<std::string>& notices) {
  const std::string reason = core_error_message(error);
  log_warn(log_target::sync, "server rejected {} {}: {}", change.href, change.title, reason);

  auto it = store.entries.find(change.key);
  const bool unchanged = it != store.entries.end() && it->second.version == change.version;
  if (unchanged && moved_here && change.state == EntryState::Created) {
    // Said once per notice list, though a run may try the creation in both of its pushes.
    std::string notice = notice_name(change.title, "A change") + " could not be saved in its new list: " + reason +
                         ". It stays there and will be sent again.";
    if (std::find(notices.begin(), notices.end(), notice) == notices.end()) notices.push_back(std::move(notice));
    return {RefusalEffect::Held, {}};
  }
  notices.push_back(notice_name(change.title, "A change") + " could not be saved: " + reason);
  if (!unchanged) return {};

  Entry& entry = it->second;
  RefusalResult result;
  result.list_id = entry.list_id;
  if (change.state == EntryState::Created) {
    store.entries.erase(it);
    result.effect = RefusalEffect::Removed;
  } else {
    // Back to the last state the server accepted; the entity tag stays so that a later edit is sent
    // with If-Match and can never overwrite an unseen change made elsewhere.
    entry.state = EntryState::Synced;
    result.effect = RefusalEffect::Reverted;
  }
  clear_list_ctag(store, result.list_id);
  finish_change(store, change.key);
  return result;
}

void apply_refetched_copy(Store& store, const PendingChange& change, const std::vector<FetchedObject>& objects) {
  auto object = std::find_if(objects.begin(), objects.end(),
                             [&](const FetchedObject& o) { return task_key(o.href) == change.key; });
  if (object == objects.end()) return;
  auto it = store.entries.find(change.key);
  if (it == store.entries.end()) return;
  Entry& entry = it->second;
  if (entry.state != EntryState::Synced || entry.version != change.version) return;
  if (entry.ics == object->ics && entry.etag == object->etag) return;

  std::string refused = std::move(entry.ics);
  entry = Entry{object->href, entry.list_id, object->etag, object->ics, EntryState::Synced, 0};
  if (refused != object->ics) {
    record_version(store, change.key, VersionSource::Elsewhere, refused, object->ics);
  }
  mark_changed(store, change.key);
}

}  // namespace tasks_core
