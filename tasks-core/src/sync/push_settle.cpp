#include "sync/push_settle.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.hpp"
#include "base/log.hpp"
#include "model/task.hpp"
#include "store/history.hpp"
#include "store/local_ops.hpp"
#include "store/remote_merge.hpp"

namespace tasks_core {

namespace {

// Stores the conflict of `key`, shown at once: its server side is the entry now under the key; a
// conflict already there keeps the user's text (conflict_local_side).
void store_conflict(Store& store, const std::string& key, const Entry& entry, std::optional<std::string> local,
                    bool remote_deleted) {
  Conflict conflict;
  conflict.href = entry.href;
  conflict.list_id = entry.list_id;
  conflict.at = utc_time_text(now());
  conflict.local = conflict_local_side(store, key, std::move(local));
  conflict.remote_deleted = remote_deleted;
  conflict.awaiting = false;
  store.conflicts[key] = std::move(conflict);
}

// The entry becomes the server's copy, synced under its tag; the text it had stays in the history.
void take_copy(Store& store, const std::string& key, Entry& entry, const FetchedObject& copy) {
  const std::string old_text = std::move(entry.ics);
  entry.ics = copy.ics;
  entry.etag = copy.etag;
  entry.state = EntryState::Synced;
  entry.version = 0;
  reindex_entry(store, key);
  if (old_text != copy.ics) record_version(store, key, VersionSource::Elsewhere, old_text, copy.ics);
}

// True when the copy holds the change's text or one whose answer never came.
bool holds_own_text(const FetchedObject& copy, const PendingChange& change, const PushMemory& memory) {
  if (same_written_content(copy.ics, change.ics)) return true;
  auto unsure = memory.unsure_texts.find(change.key);
  if (unsure == memory.unsure_texts.end()) return false;
  const bool earlier = std::any_of(unsure->second.begin(), unsure->second.end(),
                                   [&](const std::string& text) { return same_written_content(copy.ics, text); });
  if (earlier) log_info(log_target::sync, "{} holds a text of ours whose answer never came", change.href);
  return earlier;
}

// The key of the live task that carries the UID of `ics` under another key: where a task deleted
// under `key` by a move lives now.
std::optional<std::string> moved_copy_of(const Store& store, const std::string& key, std::string_view ics) {
  const std::string uid = uid_of_text(ics);
  if (uid.empty()) return std::nullopt;
  std::vector<std::string> keys = store.tasks.keys_with_uid(uid);
  std::erase(keys, key);
  if (keys.empty()) return std::nullopt;
  return *std::min_element(keys.begin(), keys.end());
}

// True when the task stands in a shown conflict that holds the user's text against the server's:
// a conflict of its own would keep only one of the two.
bool shows_both_sides(const Store& store, const std::string& key) {
  auto standing = store.conflicts.find(key);
  return standing != store.conflicts.end() && standing->second.local && !standing->second.remote_deleted;
}

// True when the task stands in a shown conflict whose side of the user's is one text of the
// user's and whose other side, the entry, is another: the newest the user wrote, on the server's
// side while the conflict stood.
bool holds_two_own_texts(const Store& store, const std::string& key, const Entry& entry) {
  if (!shows_both_sides(store, key) || same_written_content(*store.conflicts.at(key).local, entry.ics)) return false;
  const std::string* own = newest_own_text(store, key);
  return own != nullptr && same_written_content(*own, entry.ics);
}

// True when the server's copy `copy` shows the newest text the user wrote for the task of `key`:
// each field that text changed in the version it was written on holds the user's value there (the
// server took that text, and another client built on it).
bool shows_newest_own_text(const Store& store, const std::string& key, std::string_view copy) {
  auto versions = store.history.find(key);
  if (versions == store.history.end()) return false;
  const std::vector<Version>& list = versions->second;
  auto own = std::find_if(list.rbegin(), list.rend(), [](const Version& version) {
    return version.source == VersionSource::Here || version.source == VersionSource::Created;
  });
  if (own == list.rend() || std::next(own) == list.rend()) return false;
  auto mine = task_from_entry("/", "/", own->ics, false);
  auto base = task_from_entry("/", "/", std::next(own)->ics, false);
  auto theirs = task_from_entry("/", "/", copy, false);
  return mine.ok() && base.ok() && theirs.ok() && !same_task_content(*base, *mine) &&
         carries_changes(*base, *mine, *theirs);
}

// The user's side of the conflict that the server's copy `copy` raises for the task of `key`, whose
// text `entry` holds. A shown conflict that holds two texts of the user's (its side, and the newest
// one, written on the server's side) keeps its side when the copy shows the newest one: the server
// took that text and another client built on it, so all three stay in sight. Otherwise the user's
// newest text is the side, and the older one stays in the history.
std::string users_side(const Store& store, const std::string& key, const Entry& entry, std::string_view copy) {
  if (holds_two_own_texts(store, key, entry) && shows_newest_own_text(store, key, copy)) {
    return *store.conflicts.at(key).local;
  }
  return entry.ics;
}

// The object of a task moved away was changed elsewhere: the change goes with the task. The moved
// entry takes the server's text (sent as its content in the new list), a conflict there keeps the
// moved text (or the user's side it held, see users_side), and the old object is deleted under the
// copy's tag, its content now carried along.
void carry_into_move(Store& store, const std::string& key, Entry& old_entry, const FetchedObject& copy,
                     const std::string& moved_key) {
  old_entry.etag = copy.etag;
  reindex_entry(store, key);
  Entry& moved = store.entries.at(moved_key);
  const std::string mine = moved.ics;
  std::string side = users_side(store, moved_key, moved, copy.ics);
  moved.ics = copy.ics;
  moved.version = take_version_stamp(store);  // a request under way for the moved text is stale now
  if (moved.state == EntryState::Synced) moved.state = EntryState::Modified;
  reindex_entry(store, moved_key);
  if (mine != copy.ics) record_version(store, moved_key, VersionSource::Elsewhere, mine, copy.ics);
  store_conflict(store, moved_key, moved, std::move(side), false);
}

// True when an undo of a deletion holds the entry of `key` as it was before (one the push has not
// found deleted elsewhere): the user deleted it.
bool deletion_held_by_undo(const Store& store, const std::string& key) {
  for (const auto& [token, batch] : store.undo) {
    for (const auto& [saved_key, saved] : batch) {
      if (saved_key == key && saved.state != EntryState::Deleted) return true;
    }
  }
  return false;
}

// True when the conflict under `copy_key` was left by a copy of the task with `uid` that a move
// made, which the user deleted while it showed that conflict and which went before the server had
// it: the task's story goes on with the object the move left.
bool left_by_deleted_copy(const Store& store, const std::string& copy_key, const Conflict& conflict,
                          const std::string& uid) {
  return conflict.local && !conflict.remote_deleted && store.entries.count(copy_key) == 0 &&
         deletion_held_by_undo(store, copy_key) && uid_of_text(*conflict.local) == uid;
}

// The deletion of the object a move left met a change made elsewhere: the conflict there sets that
// deletion, the user's latest wish, against the change. A conflict a deleted copy of the task left
// gives way to it, as one of that object would, and the user's text it held waits with the undo of
// the copy's deletion, which puts it back as that conflict's side.
void give_way_to_deletion_conflict(Store& store, const std::string& copy_key) {
  keep_own_text_for_undo(store, copy_key);
  store.conflicts.erase(copy_key);
}

// The deletion of the object of `key` (a tombstone with text `ics`) meets a change made elsewhere:
// the conflicts that deleted copies of its task left give way to the one that comes up here.
void give_copy_conflicts_way(Store& store, const std::string& key, std::string_view ics) {
  const std::string uid = uid_of_text(ics);
  if (uid.empty()) return;
  std::vector<std::string> copies;
  for (const auto& [copy_key, conflict] : store.conflicts) {
    if (copy_key != key && left_by_deleted_copy(store, copy_key, conflict, uid)) copies.push_back(copy_key);
  }
  for (const std::string& copy_key : copies) give_way_to_deletion_conflict(store, copy_key);
}

// A deleted copy of a task that a move made goes before the server had it, while the object the
// move left already stands in a conflict that sets its deletion against a change made elsewhere:
// the copy's conflict gives way to that one.
void give_copy_conflict_way(Store& store, const std::string& copy_key, std::string_view ics) {
  auto conflict = store.conflicts.find(copy_key);
  const std::string uid = uid_of_text(ics);
  if (conflict == store.conflicts.end() || uid.empty() || !left_by_deleted_copy(store, copy_key, conflict->second, uid))
    return;
  for (const std::string& other : store.tasks.keys_with_uid(uid)) {
    auto there = store.conflicts.find(other);
    if (other != copy_key && there != store.conflicts.end() && !there->second.local && !there->second.remote_deleted) {
      give_way_to_deletion_conflict(store, copy_key);
      return;
    }
  }
}

Settled settle_gone(Store& store, const PendingChange& change, Entry& entry, bool unchanged, const PushMemory& memory) {
  if (change.state == EntryState::Deleted) {
    auto moved = moved_copy_of(store, change.key, entry.ics);
    // Its content went with the move, and the moved task still holds it. Once the user deleted the
    // moved task, nothing holds it any more: an object found gone then is another client's doing,
    // unless this deletion's own answer was lost.
    const bool carried = memory.carried_keys.count(change.key) != 0 && moved.has_value();
    // This deletion's own request may have done it (its answer never came): gone is what it wanted,
    // for a move as for a plain deletion.
    const bool own = memory.unsure_deletions.count(change.key) != 0;
    // The server held the object, or may have: a creation of ours whose outcome no look settled,
    // which may have been stored and deleted elsewhere since.
    const bool held = change.etag.has_value() || memory.unsettled_creations.count(change.key) != 0;
    if (moved && unchanged && held && !own && store.entries.at(*moved).state == EntryState::Created) {
      // Deleted elsewhere while the task was being moved here: the moved task is not created
      // behind such a deletion's back; it waits in a conflict, as an edit of a deleted task would.
      // So too when a change made there went with the move earlier, whether the user has settled
      // that conflict since or it still stands: the server's side of a standing conflict is now
      // the deletion, and the user's newest text stays the user's side.
      const Entry held = store.entries.at(*moved);
      erase_entry(store, *moved);
      store_conflict(store, *moved, held, held.ics, true);
      erase_entry(store, change.key);
      return Settled::Conflict;
    }
    // Not this deletion's doing (unless its own answer was lost, or the content went with a move):
    // another client deleted it. A deletion of an object the server never held (a creation refused
    // or never sent) finds it gone as no news.
    const bool elsewhere = !own && !carried && held;
    if (unchanged) {
      keep_text_for_undo(store, change.key);
      if (elsewhere) mark_undo_deleted_elsewhere(store, change.key);
      erase_entry(store, change.key);
      return Settled::Done;
    }
    if (elsewhere && is_live(entry)) {
      // Restored or edited meanwhile: the local text waits in a conflict with that deletion.
      const Entry removed = entry;
      erase_entry(store, change.key);
      store_conflict(store, change.key, removed, removed.ics, true);
      return Settled::Conflict;
    }
    // Restored or edited meanwhile: created again; deleted again: a deletion that finds nothing.
    entry.etag.reset();
    if (is_live(entry)) entry.state = EntryState::Created;
    reindex_entry(store, change.key);
    return Settled::Done;
  }
  // A creation found gone right after it was sent: nothing there yet. Found gone only at a later
  // look, and still unsettled then (its list's changes show it was stored since), it was deleted
  // elsewhere: the user decides, as for an edit. A conflict that stood between two texts (a task
  // moved while changed elsewhere) becomes one with that deletion.
  if (change.state == EntryState::Created && memory.unsettled_creations.count(change.key) == 0) {
    return Settled::Untouched;
  }
  if (memory.unsure_deletions.count(change.key) != 0) {
    // This program's own deletion went through after all; the task the user kept is created again.
    entry.etag.reset();
    if (is_live(entry)) entry.state = EntryState::Created;
    reindex_entry(store, change.key);
    return Settled::Resend;
  }
  if (!is_live(entry)) {  // deleted here as well
    erase_entry(store, change.key);
    return Settled::Done;
  }
  // Deleted elsewhere: the local text waits in a conflict. A conflict that stood holds the
  // deletion as its server's side from now on, and the user's newest text as the user's side (an
  // older one stays in the history): nothing is created again until the user chooses.
  const Entry removed = entry;
  erase_entry(store, change.key);
  store_conflict(store, change.key, removed, removed.ics, true);
  return Settled::Conflict;
}

Settled settle_by_copy_unlogged(Store& store, const PendingChange& change, const std::optional<FetchedObject>& copy,
                                PushMemory& memory) {
  auto it = store.entries.find(change.key);
  if (it == store.entries.end()) return Settled::Done;  // removed meanwhile, for example with its list
  Entry& entry = it->second;
  const bool unchanged = entry.version == change.version;

  if (!copy) {
    const Settled settled = settle_gone(store, change, entry, unchanged, memory);
    if (settled != Settled::Untouched) mark_changed(store);
    return settled;
  }
  if (change.etag && copy->etag == change.etag) return Settled::Untouched;

  if (holds_own_text(*copy, change, memory)) {
    entry.etag = copy->etag;
    if (change.state != EntryState::Deleted && unchanged && same_written_content(copy->ics, change.ics)) {
      entry.ics = copy->ics;
      entry.state = EntryState::Synced;
      reindex_entry(store, change.key);
      mark_changed(store);
      return Settled::Done;
    }
    // The object holds a text of ours, but not the latest change: that is sent again under the
    // server's tag (an object created here exists now and is replaced from here on).
    if (entry.state == EntryState::Created) entry.state = EntryState::Modified;
    if (entry.state == EntryState::Synced && !same_written_content(entry.ics, copy->ics))
      entry.state = EntryState::Modified;
    reindex_entry(store, change.key);
    mark_changed(store);
    return Settled::Resend;
  }

  // Changed elsewhere.
  if (!is_live(entry)) {
    if (auto moved = moved_copy_of(store, change.key, entry.ics)) {
      carry_into_move(store, change.key, entry, *copy, *moved);
      memory.carried_keys.insert(change.key);
      mark_changed(store);
      return Settled::Conflict;
    }
  }
  std::optional<std::string> local;
  if (is_live(entry)) {
    local = users_side(store, change.key, entry, copy->ics);
  } else {
    // A tombstone: the local side is the deletion, and an undo of it keeps the user's own text.
    keep_own_text_for_undo(store, change.key);
    give_copy_conflicts_way(store, change.key, entry.ics);
  }
  take_copy(store, change.key, entry, *copy);
  store_conflict(store, change.key, entry, std::move(local), false);
  mark_changed(store);
  return Settled::Conflict;
}

const char* settled_name(Settled settled) {
  switch (settled) {
    case Settled::Done:
      return "on the server";
    case Settled::Resend:
      return "to be sent again";
    case Settled::Conflict:
      return "a conflict";
    case Settled::Untouched:
      return "not applied";
  }
  return "?";
}

}  // namespace

Settled settle_by_copy(Store& store, const PendingChange& change, const std::optional<FetchedObject>& copy,
                       PushMemory& memory) {
  const Settled settled = settle_by_copy_unlogged(store, change, copy, memory);
  log_info(log_target::sync, "{} {} ({}): the server's copy {}; the change is {}", entry_state_name(change.state),
           change.href, change.etag.value_or("no tag"), copy ? "has tag " + copy->etag.value_or("none") : "is gone",
           settled_name(settled));
  return settled;
}

namespace {

// A copy of a task that a move made goes before the server had it (it was deleted first): the
// task's story goes on with its old object, whose deletion is still to be sent, so the copy's
// history (the user's texts) returns there, before what that object recorded meanwhile. Should
// that deletion meet a change made elsewhere, the conflict that brings the task back there knows
// the user's texts. Answers that object's key, if the history went there.
std::optional<std::string> return_history_to_old_object(Store& store, const std::string& key, const std::string& ics) {
  auto versions = store.history.find(key);
  if (versions == store.history.end() || versions->second.empty()) return std::nullopt;
  const std::string uid = uid_of_text(ics);
  if (uid.empty()) return std::nullopt;
  // Only a tombstone whose text holds the UID's first plain characters (those a writer neither
  // escapes nor folds onto another line) is read.
  std::size_t plain = 0;
  while (plain < uid.size() && plain < 60 &&
         (std::isalnum(static_cast<unsigned char>(uid[plain])) != 0 || uid[plain] == '-' || uid[plain] == '_' ||
          uid[plain] == '.')) {
    ++plain;
  }
  const std::string_view mark(uid.data(), plain);
  std::optional<std::string> old_key;
  for (const std::string& pending : store.pending_keys) {
    if (pending == key || (old_key && *old_key < pending)) continue;
    const Entry& entry = store.entries.at(pending);
    if (entry.state != EntryState::Deleted || !entry.etag || entry.ics.find(mark) == std::string::npos) continue;
    if (uid_of_text(entry.ics) == uid) old_key = pending;
  }
  if (!old_key) return std::nullopt;
  std::vector<Version> moved = std::move(versions->second);
  store.history.erase(versions);
  std::vector<Version>& kept = store.history[*old_key];
  kept.insert(kept.begin(), std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
  if (kept.size() > kMaxVersions) {
    kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(kept.size() - kMaxVersions));
  }
  store.cache_changes.add(key);
  store.cache_changes.add(*old_key);
  return old_key;
}

// The copy that went held the newest text the user wrote for the task (a conflict settled there
// by a text of the user's, say): the old object's tombstone, where the task's story goes on, keeps
// it as the last text the task had. An undo of a deletion of that object then brings this text
// back, never the older one the object held when it was moved.
void take_copy_text(Store& store, const std::string& old_key, const std::string& text) {
  const std::string* own = newest_own_text(store, old_key);
  if (own == nullptr || !same_written_content(*own, text)) return;
  store.entries.at(old_key).ics = text;
}

}  // namespace

bool drop_unsent_creation(Store& store, const PendingChange& change, const PushMemory& memory) {
  if (change.state != EntryState::Deleted || change.etag || memory.unsure_texts.count(change.key) != 0 ||
      memory.unsettled_creations.count(change.key) != 0) {
    return false;
  }
  auto it = store.entries.find(change.key);
  if (it == store.entries.end() || it->second.version != change.version) return false;
  log_info(log_target::sync, "{} was deleted before the server had it: nothing to send", change.href);
  keep_text_for_undo(store, change.key);
  const std::string text = it->second.ics;
  if (auto old_key = return_history_to_old_object(store, change.key, text)) take_copy_text(store, *old_key, text);
  erase_entry(store, it);
  give_copy_conflict_way(store, change.key, text);
  mark_changed(store);
  return true;
}

void mark_deletion_unsure(Store& store, const std::string& key) {
  for (auto& [token, batch] : store.undo) {
    for (auto& [saved_key, saved] : batch) {
      if (saved_key == key && saved.state == EntryState::Synced) saved.state = EntryState::Modified;
    }
  }
}

bool adopt_leftover(Store& store, const PendingChange& change, const std::vector<FetchedObject>& found) {
  const std::string uid = uid_of_text(change.ics);
  if (uid.empty()) return false;
  auto object = std::find_if(found.begin(), found.end(), [&](const FetchedObject& o) {
    return task_key(o.href) != change.key && uid_of_text(o.ics) == uid;
  });
  if (object == found.end()) return false;
  auto it = store.entries.find(change.key);
  if (it == store.entries.end() || it->second.version != change.version) return false;
  const std::string new_key = task_key(object->href);
  if (auto there = store.entries.find(new_key); there != store.entries.end() && is_pending(there->second)) return false;

  const Entry moved = it->second;
  erase_entry(store, it);
  std::optional<Conflict> carried;
  if (auto node = store.conflicts.extract(change.key); !node.empty()) carried = std::move(node.mapped());
  if (auto node = store.history.extract(change.key); !node.empty()) store.history[new_key] = std::move(node.mapped());

  Entry& adopted = store.entries[new_key];
  adopted = Entry{object->href, moved.list_id, object->etag, object->ics, EntryState::Synced, 0};
  reindex_entry(store, new_key);
  if (!same_written_content(object->ics, moved.ics)) {
    record_version(store, new_key, VersionSource::Elsewhere, moved.ics, object->ics);
    store_conflict(store, new_key, adopted, carried && carried->local ? carried->local : std::optional(moved.ics),
                   false);
  } else if (carried) {
    carried->href = adopted.href;
    carried->list_id = adopted.list_id;
    carried->awaiting = false;
    store.conflicts[new_key] = std::move(*carried);
  }
  mark_changed(store);
  return true;
}

}  // namespace tasks_core
