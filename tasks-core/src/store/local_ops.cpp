#include "store/local_ops.hpp"

#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/clock.hpp"
#include "dates/dates.hpp"
#include "ical/ical.hpp"
#include "model/reminders.hpp"
#include "model/task_edit.hpp"
#include "store/edit_steps.hpp"
#include "store/history.hpp"
#include "text/text.hpp"

namespace tasks_core {

namespace {

// A UID can name a resource as it is when it is made only of ASCII letters and digits, "-", "_",
// "." and "@".
bool is_safe_resource_name(std::string_view uid) {
  if (uid.empty()) return false;
  for (char c : uid) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.' || c == '@';
    if (!ok) return false;
  }
  return true;
}

bool holds_live_entry(const Store& store, const std::string& key) {
  auto it = store.entries.find(key);
  return it != store.entries.end() && is_live(it->second);
}

// The key of a live task other than the one under `key` that carries the UID of `saved`'s text.
std::optional<std::string> lives_elsewhere(const Store& store, const std::string& key, const Entry& saved) {
  auto task = task_from_entry(saved.href, saved.list_id, saved.ics, false);
  if (!task.ok() || task->uid.empty()) return std::nullopt;
  for (std::string& other : store.tasks.keys_with_uid(task->uid)) {
    if (other != key) return std::move(other);
  }
  return std::nullopt;
}

// The key of a conflict other than `key` that holds the user's text of the task saved as `saved`
// (the task came back there after a move, and the user's side is what stands of it).
std::optional<std::string> held_by_conflict_elsewhere(const Store& store, const std::string& key, const Entry& saved) {
  const std::string uid = uid_of_text(saved.ics);
  if (uid.empty()) return std::nullopt;
  for (const auto& [other, conflict] : store.conflicts) {
    if (other != key && conflict.local && uid_of_text(*conflict.local) == uid) return other;
  }
  return std::nullopt;
}

// The text of a pending deletion of the task saved as `saved` under another key, an object the
// server holds, when it is the newest the user wrote for the task: `saved` is a copy that a move
// made and the server never had, gone before this undo, and the task came back in the object the
// move left (its deletion met a change made elsewhere), where the user wrote on it and deleted it
// again. None otherwise.
const std::string* own_text_left_with_old_object(const Store& store, const std::string& key, const Entry& saved) {
  if (saved.state != EntryState::Created || saved.etag) return nullptr;
  const std::string uid = uid_of_text(saved.ics);
  if (uid.empty()) return nullptr;
  const std::string* found = nullptr;
  std::string found_key;
  for (const std::string& pending : store.pending_keys) {
    const Entry& entry = store.entries.at(pending);
    if (pending == key || (found != nullptr && found_key < pending) || entry.state != EntryState::Deleted ||
        !entry.etag || uid_of_text(entry.ics) != uid) {
      continue;
    }
    const std::string* own = newest_own_text(store, pending);
    if (own == nullptr || !same_written_content(*own, entry.ics)) continue;
    found = &entry.ics;
    found_key = pending;
  }
  return found;
}

// The newest text the task of `key` had, for an undo of its deletion saved as `saved`: the
// tombstone's own (it keeps the last text, with what was written on either side after that
// deletion was saved), else the newest text of the user's that a later deletion of the task
// holds (see own_text_left_with_old_object), else the saved one (which keep_text_for_undo brought
// up to date when such a later tombstone went).
const std::string& newest_text(const Store& store, const std::string& key, const Entry& saved) {
  if (auto it = store.entries.find(key); it != store.entries.end()) return it->second.ics;
  if (const std::string* left = own_text_left_with_old_object(store, key, saved)) return *left;
  return saved.ics;
}

// A conflict of a moved object follows it to its new href and list, so that settling it acts on
// the object where it now is. It no longer waits for a copy of the old object.
void move_conflict(Store& store, const std::string& key, const std::string& new_key, const std::string& new_href,
                   const std::string& list_id) {
  auto node = store.conflicts.extract(key);
  if (node.empty()) return;
  Conflict conflict = std::move(node.mapped());
  conflict.href = new_href;
  conflict.list_id = list_id;
  conflict.awaiting = false;
  store.conflicts[new_key] = std::move(conflict);
}

// A conflict that sets a deletion of the user's against the server's copy (the deletion met a
// change made elsewhere, which brought the task back) loses that side when the deletion is undone:
// the user's own text that deletion took (`kept`), else the newest text the user wrote for the
// task, takes its place. With no conflict standing any more, the text kept with the deletion comes
// back in a new one against the task as it is. A text of the user's that the deletion met is so
// never lost with it, and never becomes the task's text unseen. A task that came back otherwise
// and holds a text the user wrote since (the newest of theirs) stays as it is: the user has seen
// it back and gone on from there, and the older text kept with the deletion does not come back
// against the user's own newer one.
void take_back_deletion_side(Store& store, const std::string& key, const std::string* kept) {
  if (auto conflict = store.conflicts.find(key); conflict != store.conflicts.end()) {
    if (conflict->second.local || conflict->second.remote_deleted) return;
    const std::string* own = kept != nullptr ? kept : newest_own_text(store, key);
    if (own != nullptr) conflict->second.local = *own;
    return;
  }
  auto entry = store.entries.find(key);
  if (kept == nullptr || entry == store.entries.end() || !is_live(entry->second) || entry->second.ics == *kept) return;
  const std::string* newest = newest_own_text(store, key);
  if (newest != nullptr && !same_written_content(*newest, *kept) && same_written_content(*newest, entry->second.ics)) {
    return;
  }
  Conflict conflict;
  conflict.href = entry->second.href;
  conflict.list_id = entry->second.list_id;
  conflict.at = utc_time_text(now());
  conflict.local = *kept;
  store.conflicts[key] = std::move(conflict);
}

// The task of `key` stands in a conflict that sets an earlier deletion of the user's against the
// server's copy, and is deleted again: the user's own text that conflict stands for (kept with the
// earlier deletion's undo, else the newest the user wrote for the task) is kept with this deletion's
// undo too. Undoing it then gives that text back as the conflict's side, even once this deletion
// went through on the server and took the conflict and the object's history with it.
void keep_own_text_of_shown_deletion(Store& store, std::uint64_t token, const std::string& key) {
  auto conflict = store.conflicts.find(key);
  if (conflict == store.conflicts.end() || conflict->second.local || conflict->second.remote_deleted) return;
  for (auto earlier = store.undo_own_texts.rbegin(); earlier != store.undo_own_texts.rend(); ++earlier) {
    if (auto own = earlier->second.find(key); own != earlier->second.end()) {
      const std::string text = own->second;
      store.undo_own_texts[token].emplace(key, text);
      return;
    }
  }
  const std::string* own = newest_own_text(store, key);
  if (own == nullptr) return;
  // That text was on the server when an earlier deletion took the task (saved as synced): the
  // conflict sets the deletion against a copy made from it, and stands for no text of the user's.
  for (const auto& [earlier, batch] : store.undo) {
    for (const auto& [saved_key, saved] : batch) {
      if (saved_key == key && saved.state == EntryState::Synced && same_written_content(saved.ics, *own)) return;
    }
  }
  store.undo_own_texts[token].emplace(key, *own);
}

// The user deletes tasks (`batch`), each holding the newest text they wrote for it: the undo of an
// earlier deletion that saved another object of the task, one that no longer lives (its deletion
// went through or waits to be sent, or the server never had it), takes this text too, and so does
// that object's tombstone, which an undo brings back while it stays. The task lived on elsewhere
// since that deletion, so undoing it brings the task back with this text, never with the older one
// the object held. Each saved text is read once, whatever the sizes of the batches.
void keep_newest_text_for_earlier_undos(Store& store, const UndoBatch& batch) {
  std::unordered_map<std::string, std::vector<std::pair<const std::string*, Entry*>>> gone_by_uid;
  for (auto& [token, earlier] : store.undo) {
    for (auto& [saved_key, saved] : earlier) {
      if (holds_live_entry(store, saved_key)) continue;
      if (std::string uid = uid_of_text(saved.ics); !uid.empty()) gone_by_uid[uid].emplace_back(&saved_key, &saved);
    }
  }
  if (gone_by_uid.empty()) return;
  for (const auto& [key, unused] : batch) {
    const Entry& entry = store.entries.at(key);
    auto gone = gone_by_uid.find(uid_of_text(entry.ics));
    if (gone == gone_by_uid.end()) continue;
    const std::string* own = newest_own_text(store, key);
    if (own == nullptr || !same_written_content(*own, entry.ics)) continue;
    for (auto [saved_key, saved] : gone->second) {
      if (*saved_key == key) continue;
      saved->ics = entry.ics;
      if (auto there = store.entries.find(*saved_key); there != store.entries.end() && there->second.ics != entry.ics) {
        there->second.ics = entry.ics;
        store.cache_changes.add(*saved_key);
      }
    }
  }
}

// A moved task that lost its parent link stands in a conflict holding the user's text: that side
// loses the link too (should its parent stay behind), and it stays the newest text the user wrote
// for the task. The link's removal from the server's side is the move's edit, not a text of the
// user's that a later conflict of the task would take in place of the user's own. When the user
// wrote on the server's side while the conflict stood (`wrote_on_server_side`), that text is the
// newest of the user's and stays so: the conflict's older side never takes its place.
void clear_parent_of_users_side(Store& store, const std::string& key, const std::string& target,
                                bool wrote_on_server_side) {
  auto conflict = store.conflicts.find(key);
  if (conflict == store.conflicts.end() || !conflict->second.local) return;
  Entry side = store.entries.at(key);
  side.ics = *conflict->second.local;
  const auto at = now();
  auto task = task_from_entry(side.href, side.list_id, side.ics, false);
  if (task.ok() && task->parent_uid && !list_has_uid(store, *task->parent_uid, target)) {
    TaskPatch clear_parent;
    clear_parent.parent_uid = Patch<std::string>::clear();
    auto edit = prepare_edit(key, side, clear_parent, at);
    if (edit.ok()) conflict->second.local = std::move(edit->new_ics);
  }
  if (!wrote_on_server_side)
    record_version_at(store, key, VersionSource::Here, std::nullopt, *conflict->second.local, at);
}

// One object of a move: where it is and where it goes.
struct MoveStep {
  std::string key;
  std::string new_href;
};

// Applies a patch to the live task of `id` (see edit_task), conflicts left alone.
Result<LiveEntry> apply_patch(Store& store, std::string_view id, const TaskPatch& patch, EditResult& result) {
  auto live = find_live_entry(store, id);
  if (!live.ok()) return live.error();
  auto list = writable_list(store, live->entry.list_id);
  if (!list.ok()) return list.error();

  const auto at = now();
  auto edit = prepare_edit(live->key, live->entry, patch, at);
  if (!edit.ok()) return edit.error();
  result = EditResult{edit->task, edit->advanced_to};
  commit_edit(store, std::move(edit).value(), at);
  return live;
}

// The task of `key` came back (an undo) while it stood in a conflict with a deletion made
// elsewhere, which holds the user's text that waited there, and the user has now written on it:
// that text is the user's side from then on. The conflict so never sets an older text of theirs
// against the deletion, wherever the task goes and whatever takes it back later.
void follow_users_edit(Store& store, const std::string& key) {
  auto conflict = store.conflicts.find(key);
  if (conflict == store.conflicts.end() || !conflict->second.remote_deleted || !conflict->second.local) return;
  conflict->second.local = store.entries.at(key).ics;
}

}  // namespace

Result<EditResult> edit_task(Store& store, std::string_view id, const TaskPatch& patch) {
  if (auto live = find_live_entry(store, id); live.ok()) {
    if (Conflict* conflict = conflict_taking_edits(store, live->key)) {
      auto list = writable_list(store, live->entry.list_id);
      if (!list.ok()) return list.error();
      const auto at = now();
      auto edit = prepare_edit(live->key, users_side_entry(live->entry, *conflict), patch, at);
      if (!edit.ok()) return edit.error();
      EditResult result{edit->task, edit->advanced_to};
      commit_edit_to_users_side(store, *conflict, std::move(edit).value(), at);
      return result;
    }
  }
  return edit_server_side(store, id, patch);
}

Result<EditResult> edit_server_side(Store& store, std::string_view id, const TaskPatch& patch) {
  EditResult result;
  auto live = apply_patch(store, id, patch, result);
  if (!live.ok()) return live.error();
  follow_users_edit(store, live->key);
  return result;
}

std::string put_local_entry(Store& store, const std::string& href, const std::string& list_id, const std::string& ics) {
  std::string key = task_key(href);
  const std::uint64_t stamp = take_version_stamp(store);
  Entry entry{href, list_id, std::nullopt, ics, EntryState::Created, stamp};
  auto it = store.entries.find(key);
  if (it != store.entries.end()) {
    if (it->second.state == EntryState::Deleted && it->second.etag) {
      // The object still exists on the server: the pending deletion becomes a pending replacement.
      entry.etag = std::move(it->second.etag);
      entry.state = EntryState::Modified;
    }
    it->second = std::move(entry);
  } else {
    store.entries.emplace(key, std::move(entry));
  }
  reindex_entry(store, key);
  return key;
}

Result<Task> add_task(Store& store, std::string_view list_id, const NewTask& new_task) {
  if (trim(new_task.summary).empty()) return CoreError::invalid("A task needs a title");
  auto list = writable_list(store, list_id);
  if (!list.ok()) return list.error();

  auto uid = new_uid();
  if (!uid.ok()) return uid.error();
  auto text = new_task_calendar(*uid, new_task, Instant::from_time_point(now()));
  if (!text.ok()) return text.error();
  const std::string href = std::string(list_id) + *uid + ".ics";
  auto check = task_from_entry(href, list->id, *text, true);
  if (!check.ok()) return check.error();

  const std::string key = put_local_entry(store, href, list->id, *text);
  record_version(store, key, VersionSource::Created, std::nullopt, *text);
  mark_changed(store);
  const Task* task = store.tasks.find(key);
  return task != nullptr ? *task : check.value();
}

std::vector<std::string> subtree_ids(const Store& store, const std::string& key) {
  std::vector<std::string> result{key};
  std::unordered_set<std::string> listed{key};
  std::unordered_set<std::string> seen_uids;
  for (std::size_t i = 0; i < result.size(); ++i) {
    const Task* task = store.tasks.find(result[i]);
    if (task == nullptr || !seen_uids.insert(task->uid).second) continue;
    for (std::string& child : store.tasks.children_of(task->uid)) {
      if (listed.insert(child).second) result.push_back(std::move(child));
    }
  }
  return result;
}

Result<std::uint64_t> tombstone_tasks(Store& store, const std::vector<std::string>& ids) {
  std::vector<std::string> keys;
  std::unordered_set<std::string> listed;
  for (const std::string& id : ids) {
    auto live = find_live_entry(store, id);
    if (!live.ok()) return live.error();
    auto list = writable_list(store, live->entry.list_id);
    if (!list.ok()) return list.error();
    for (std::string& key : subtree_ids(store, live->key)) {
      if (listed.insert(key).second) keys.push_back(std::move(key));
    }
  }

  UndoBatch batch;
  for (const std::string& key : keys) {
    const std::uint64_t stamp = take_version_stamp(store);
    auto it = store.entries.find(key);
    if (it == store.entries.end()) continue;
    batch.emplace_back(key, it->second);
    it->second.state = EntryState::Deleted;
    it->second.version = stamp;
  }

  const std::uint64_t token = store.next_undo_token++;
  for (const auto& [key, saved] : batch) keep_own_text_of_shown_deletion(store, token, key);
  keep_newest_text_for_earlier_undos(store, batch);
  store.undo.emplace(token, std::move(batch));
  while (store.undo.size() > kMaxUndoBatches) {
    store.undo_own_texts.erase(store.undo.begin()->first);
    store.undo.erase(store.undo.begin());
  }
  mark_changed(store, keys);
  return token;
}

Status restore_deleted(Store& store, std::uint64_t token) {
  auto node = store.undo.extract(token);
  if (node.empty()) return CoreError::not_found("Nothing to undo");
  std::map<std::string, std::string> own_texts;
  if (auto own_node = store.undo_own_texts.extract(token); !own_node.empty()) own_texts = std::move(own_node.mapped());
  for (auto& [key, saved] : node.mapped()) {
    auto own = own_texts.find(key);
    const std::string* kept = own != own_texts.end() ? &own->second : nullptr;
    const std::uint64_t stamp = take_version_stamp(store);
    // The task lives on elsewhere (it came back and was moved since): bringing back its old object
    // as well would leave it twice. Where it stands there in a conflict that sets a deletion of the
    // user's against the server's copy (the deletion of the object a move left, which met a change
    // made elsewhere), the user's text this deletion took from a conflict takes that side back.
    // Nothing else does: a text the user wrote there since is the task's own, not a side of it.
    if (auto elsewhere = lives_elsewhere(store, key, saved)) {
      auto conflict = store.conflicts.find(*elsewhere);
      if (kept != nullptr && conflict != store.conflicts.end() && !conflict->second.local &&
          !conflict->second.remote_deleted) {
        take_back_deletion_side(store, *elsewhere, kept);
      }
      continue;
    }
    // The task stands elsewhere as the user's side of a conflict (with a deletion made elsewhere,
    // say): that is where it lives, and bringing back this object would leave it twice. The undo's
    // text becomes that side only when it is the newest the user wrote there.
    if (auto held = held_by_conflict_elsewhere(store, key, saved)) {
      Conflict& conflict = store.conflicts.at(*held);
      conflict.local = conflict_local_side(store, *held, kept != nullptr ? *kept : newest_text(store, key, saved));
      continue;
    }
    auto it = store.entries.find(key);
    if (it != store.entries.end() && is_live(it->second)) {  // back already
      take_back_deletion_side(store, key, kept);
      continue;
    }
    // The task comes back with the newest text it had, never an older one: an edit made or taken
    // in after this deletion was saved (a conflict settled, a later deletion) stays.
    const std::string text = newest_text(store, key, saved);
    // Deleted elsewhere too: bringing it back silently would undo that deletion unseen. A tombstone
    // without entity tag still there (a creation that may have reached the server) stays, for the
    // push to settle.
    if (saved.state == EntryState::Deleted && (it == store.entries.end() || !it->second.etag)) {
      Conflict conflict;
      conflict.href = saved.href;
      conflict.list_id = saved.list_id;
      conflict.at = utc_time_text(now());
      conflict.local = conflict_local_side(store, key, kept != nullptr ? *kept : text);
      conflict.remote_deleted = true;
      store.conflicts[key] = std::move(conflict);
      continue;
    }
    if (it == store.entries.end()) {
      // The push already deleted the object on the server (or it never had it): it is created
      // there again.
      store.entries.emplace(key, Entry{saved.href, saved.list_id, std::nullopt, text, EntryState::Created, stamp});
    } else if (text == saved.ics && it->second.etag == saved.etag && saved.state != EntryState::Deleted) {
      it->second = std::move(saved);  // the deletion is simply taken back
      it->second.version = stamp;
    } else {
      // Changed since this deletion was saved: the tombstone's text replaces the server's object
      // under the tag it knows, or is created again when the server has none.
      Entry& entry = it->second;
      entry.state = entry.etag ? EntryState::Modified : EntryState::Created;
      entry.version = stamp;
    }
    reindex_entry(store, key);
    take_back_deletion_side(store, key, kept);
  }
  mark_changed(store);
  return {};
}

namespace {

// True when `text` is the newest the user wrote for the task of `key`, as its history tells.
bool is_newest_own_text(const Store& store, const std::string& key, const std::string& text) {
  const std::string* own = newest_own_text(store, key);
  return own != nullptr && same_written_content(*own, text);
}

}  // namespace

void keep_own_text_for_undo(Store& store, const std::string& key) {
  auto standing = store.conflicts.find(key);
  const std::string* held =
      standing != store.conflicts.end() && standing->second.local ? &*standing->second.local : nullptr;
  for (auto& [token, batch] : store.undo) {
    for (auto& [saved_key, saved] : batch) {
      if (saved_key != key || saved.state == EntryState::Deleted) continue;
      const bool unsent = saved.state == EntryState::Created || saved.state == EntryState::Modified;
      // An edit not sent yet while a conflict stands, and the newest text the user wrote, was
      // written on the server's side after the conflict came: it is the user's newest wish, and
      // the text the conflict held is older. A move's copy of the server's side is no such edit.
      if (held != nullptr && !(unsent && is_newest_own_text(store, key, saved.ics))) {
        store.undo_own_texts[token].try_emplace(key, *held);
      } else if (unsent) {
        store.undo_own_texts[token].try_emplace(key, saved.ics);
      }
    }
  }
}

void mark_undo_deleted_elsewhere(Store& store, const std::string& key) {
  auto it = store.entries.find(key);
  const std::string uid = it != store.entries.end() ? uid_of_text(it->second.ics) : std::string();
  for (auto& [token, batch] : store.undo) {
    for (auto& [saved_key, saved] : batch) {
      // The object itself, or a copy of its task that a move made and the server never had (the
      // task was moved, then that copy deleted), or an object of its task the server had that a
      // move took it away from since (the deletion met a change made elsewhere, which brought the
      // task back, and the user moved it here): on the server the task lived in this object alone.
      const bool same_task = saved_key != key && !uid.empty() && uid_of_text(saved.ics) == uid;
      const bool unsent_copy = same_task && saved.state == EntryState::Created && !saved.etag;
      const bool moved_away = same_task && saved.etag && store.entries.count(saved_key) == 0;
      if (saved_key == key || unsent_copy || moved_away) saved.state = EntryState::Deleted;
    }
  }
}

void keep_text_for_undo(Store& store, const std::string& key) {
  auto it = store.entries.find(key);
  if (it == store.entries.end()) return;
  // A deletion of a copy of the task that a move made and the server never had takes the text too
  // when it is the newest the user wrote for the task: the task came back here (this object's
  // deletion met a change made elsewhere) and the user wrote on it after the copy went.
  const std::string* own = newest_own_text(store, key);
  const std::string uid = own != nullptr && *own == it->second.ics ? uid_of_text(it->second.ics) : std::string();
  for (auto& [token, batch] : store.undo) {
    for (auto& [saved_key, saved] : batch) {
      const bool unsent_copy = saved_key != key && !uid.empty() && saved.state == EntryState::Created && !saved.etag &&
                               uid_of_text(saved.ics) == uid;
      if (saved_key == key || unsent_copy) saved.ics = it->second.ics;
    }
  }
}

Status move_subtree(Store& store, std::string_view id, std::string_view target_list_id) {
  auto live = find_live_entry(store, id);
  if (!live.ok()) return live.error();
  if (live->entry.list_id == target_list_id) return {};
  auto source = writable_list(store, live->entry.list_id);
  if (!source.ok()) return source.error();
  auto target_list = writable_list(store, target_list_id);
  if (!target_list.ok()) return target_list.error();
  const std::string& target = target_list->id;

  // The moved task names its resource and carries the parent link checked below, so an object
  // that does not read as a task is not moved.
  if (!store.tasks.contains(live->key)) {
    auto unreadable = task_from_entry(live->entry.href, live->entry.list_id, live->entry.ics, is_pending(live->entry));
    if (!unreadable.ok()) return unreadable.error();
    return task_gone_error();
  }

  // Plan every object's new href first, so that nothing changes unless all of them can be named.
  // A name already held by a live object of the store (or planned for an earlier object of this
  // move) is never reused: that object would be replaced and its unpushed work and history lost.
  std::vector<MoveStep> steps;
  std::unordered_set<std::string> planned_keys;
  for (std::string& key : subtree_ids(store, live->key)) {
    auto it = store.entries.find(key);
    if (it == store.entries.end() || it->second.list_id == target) continue;
    const Task* task = store.tasks.find(key);
    std::string name;
    if (task != nullptr && is_safe_resource_name(task->uid)) {
      name = task->uid;
    } else {
      auto uid = new_uid();
      if (!uid.ok()) return uid.error();
      name = std::move(uid).value();
    }
    std::string new_href = target + name + ".ics";
    for (int attempt = 0; holds_live_entry(store, task_key(new_href)) || planned_keys.count(task_key(new_href)) != 0;
         ++attempt) {
      if (attempt == 8) return CoreError::internal("Could not find a free name for the moved task");
      auto uid = new_uid();
      if (!uid.ok()) return uid.error();
      new_href = target + *uid + ".ics";
    }
    planned_keys.insert(task_key(new_href));
    steps.push_back(MoveStep{std::move(key), std::move(new_href)});
  }

  std::optional<std::string> moved_href;
  std::vector<std::string> moved_keys;
  for (const MoveStep& step : steps) {
    const std::uint64_t stamp = take_version_stamp(store);
    Entry& old_entry = store.entries.at(step.key);
    old_entry.state = EntryState::Deleted;
    old_entry.version = stamp;
    const std::string text = old_entry.ics;
    moved_keys.push_back(step.key);

    const std::string new_key = put_local_entry(store, step.new_href, target, text);
    auto history_it = store.history.find(step.key);
    if (history_it != store.history.end()) {
      std::vector<Version> versions = std::move(history_it->second);
      store.history.erase(history_it);
      store.history[new_key] = std::move(versions);
    }
    move_conflict(store, step.key, new_key, step.new_href, target);
    if (step.key == live->key) moved_href = step.new_href;
  }
  mark_changed(store, moved_keys);

  if (!moved_href) return task_gone_error();
  const std::string moved_key = task_key(*moved_href);
  const Task* moved = store.tasks.find(moved_key);
  if (moved != nullptr && moved->parent_uid && !list_has_uid(store, *moved->parent_uid, target)) {
    const std::string* own = newest_own_text(store, moved_key);
    const bool wrote_on_server_side = own != nullptr && same_written_content(*own, store.entries.at(moved_key).ics);
    TaskPatch clear_parent;
    clear_parent.parent_uid = Patch<std::string>::clear();
    EditResult edited_task;
    auto edited = apply_patch(store, *moved_href, clear_parent, edited_task);
    if (!edited.ok()) return edited.error();
    clear_parent_of_users_side(store, moved_key, target, wrote_on_server_side);
  }
  return {};
}

}  // namespace tasks_core
