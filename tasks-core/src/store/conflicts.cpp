#include "store/conflicts.hpp"

#include <algorithm>
#include <string_view>

#include "store/history.hpp"
#include "store/local_ops.hpp"

namespace tasks_core {

namespace {

CoreError settled_error() { return CoreError::not_found("This conflict was already settled"); }

// The conflict goes; the UI and the cache file must both see it. The task is delivered again
// even when its entry stayed as it was: the pages showed the user's side while the conflict stood.
void finish_settlement(Store& store, const std::string& key) {
  store.conflicts.erase(key);
  mark_changed(store, key);
}

// Keeping the local side. Answers true when the settlement is complete already (the deletion ran
// and did its own bookkeeping), false when the conflict still has to be removed.
Result<bool> keep_mine(Store& store, const std::string& key, const Conflict& conflict) {
  auto entry = store.entries.find(key);
  if (entry == store.entries.end()) {
    if (!conflict.local) return false;  // deleted here, gone there: nothing left to do
    auto list = writable_list(store, conflict.list_id);
    if (!list.ok()) return list.error();
    put_local_entry(store, conflict.href, conflict.list_id, *conflict.local);
    return false;
  }

  if (!conflict.local) {
    // A tombstone already carries the local deletion, which stands as it is.
    if (!is_live(entry->second)) return false;
    // The deletion checks everything before it changes anything, so a refusal keeps the conflict.
    auto deleted = tombstone_tasks(store, {conflict.href});
    if (!deleted.ok()) return deleted.error();
    store.conflicts.erase(key);
    return true;
  }

  auto list = writable_list(store, conflict.list_id);
  if (!list.ok()) return list.error();
  record_version(store, key, VersionSource::Here, entry->second.ics, *conflict.local);
  Entry& stored = store.entries.at(key);
  stored.version = take_version_stamp(store);
  stored.ics = *conflict.local;
  // The entity tag stays: the push sends our text as the replacement of the copy it names. An
  // object the server never had (a moved task not yet created in its new list, or a tombstone
  // without tag) is a creation.
  if (stored.state == EntryState::Deleted && !stored.etag) stored.state = EntryState::Created;
  if (stored.state != EntryState::Created) stored.state = EntryState::Modified;
  reindex_entry(store, key);
  return false;
}

// The UID of the task a conflict stands for: its local text's, else the server's side's.
std::string uid_of_conflict(const Store& store, const std::string& key, const Conflict& conflict) {
  if (conflict.local) return uid_of_text(*conflict.local);
  auto entry = store.entries.find(key);
  return entry != store.entries.end() ? uid_of_text(entry->second.ics) : std::string();
}

// The task lives on as the user decided: an undo of an earlier deletion of it gives back that
// decision, not the text the deletion took (which would silently replace the decision). So too
// for a deletion of another object of the task (it was moved since): the user's text it took was
// a side of this conflict, now settled.
void keep_decision_for_undo(Store& store, const std::string& key, const std::string& uid) {
  for (auto& [token, own_texts] : store.undo_own_texts) {
    std::erase_if(own_texts, [&](const auto& own) {
      return own.first == key || (!uid.empty() && uid_of_text(own.second) == uid);
    });
  }
  auto entry = store.entries.find(key);
  if (entry == store.entries.end() || !is_live(entry->second)) return;
  for (auto& [token, batch] : store.undo) {
    for (auto& [saved_key, saved] : batch) {
      if (saved_key == key) saved = entry->second;
    }
  }
}

}  // namespace

Status settle_conflict(Store& store, std::string_view id, const Resolution& resolution) {
  const std::string key = task_key(id);
  auto found = store.conflicts.find(key);
  if (found == store.conflicts.end()) return settled_error();
  // A copy: the operations below may change the maps.
  const Conflict conflict = found->second;
  const std::string uid = uid_of_conflict(store, key, conflict);

  if (std::holds_alternative<Resolution::Merge>(resolution.value)) {
    // The patch is built from both sides, field by field, on the server's copy.
    auto edited = edit_server_side(store, conflict.href, std::get<Resolution::Merge>(resolution.value).patch);
    if (!edited.ok()) return edited.error();
  } else if (std::holds_alternative<Resolution::Mine>(resolution.value)) {
    auto kept = keep_mine(store, key, conflict);
    if (!kept.ok()) return kept.error();
    if (*kept) return {};
  }
  keep_decision_for_undo(store, key, uid);
  finish_settlement(store, key);
  return {};
}

std::vector<ConflictView> conflict_views(const Store& store) {
  std::vector<ConflictView> views;
  for (const auto& [key, conflict] : store.conflicts) {
    if (conflict.awaiting) continue;
    std::optional<Task> mine;
    if (conflict.local) {
      auto task = task_from_entry(conflict.href, conflict.list_id, *conflict.local, false);
      if (task.ok()) mine = std::move(task).value();
    }
    std::optional<Task> theirs;
    if (!conflict.remote_deleted) {
      if (const Task* task = store.tasks.find(key)) theirs = *task;
    }
    if (!mine && !theirs) continue;
    views.push_back(ConflictView{conflict.href, conflict.list_id, std::move(mine), std::move(theirs), conflict.at});
  }
  return views;
}

std::vector<ConflictView> sort_conflict_views(std::vector<ConflictView> views) {
  // std::string compares its bytes as unsigned values, a prefix first.
  std::sort(views.begin(), views.end(), [](const ConflictView& a, const ConflictView& b) {
    if (a.at != b.at) return a.at < b.at;
    return a.id < b.id;
  });
  return views;
}

}  // namespace tasks_core
