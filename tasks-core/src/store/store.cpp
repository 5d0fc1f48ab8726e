/*
 * Keeps the task map, an index of tasks drawn from the store's entries, and the shared operations
 * that keep entries, tasks and pending keys in step. A record holds either a whole Task or a
 * pointer to the Entry it was read from, and rebuilds the task from that text on demand. by_uid_
 * and by_parent_ map uids to pointers to stored keys. Each change draws a sequence number logged
 * in changes_ or removed_, so changed_since can tell readers what to reread. Entry edits go
 * through track_pending, reindex_entry or erase_entry, and mark_changed reindexes the given keys
 * before raising the revision.
 */
#include "store/store.hpp"

#include <algorithm>
#include <atomic>

#include "base/clock.hpp"
#include "base/log.hpp"
#include "dates/dates.hpp"
#include "model/task_json_text.hpp"
#include "store/changes.hpp"
#include "text/text.hpp"

namespace tasks_core {

namespace {

// Removes only the first item whose key pointer names `key`, so other tasks sharing the uid stay
// indexed; erasing then returning at once avoids using the invalidated iterator.
template <class Index>
void unlink_from(Index& index, std::string_view value, const std::string& key) {
  auto [first, last] = index.equal_range(value);
  for (auto it = first; it != last; ++it) {
    if (*it->second == key) {
      index.erase(it);
      return;
    }
  }
}

}  // namespace

// ---- TaskMap ----

namespace {

// The reminder fields of a task that may fire a reminder; none for one that cannot.
std::unique_ptr<const ReminderFields> reminder_fields_of(const Task& task) {
  // A completed task, or one with no reminder, due time or snooze, gets no fields; the start time
  // is kept only when there are reminders.
  if (task.completed || (task.reminders.empty() && !task.due && !task.snoozed_until)) return nullptr;
  auto fields = std::make_unique<ReminderFields>();
  fields->due = task.due;
  if (!task.reminders.empty()) fields->start = task.start;
  fields->modified = task.modified;
  fields->snoozed_until = task.snoozed_until;
  fields->reminders = task.reminders;
  return fields;
}

}  // namespace

const TaskRecord* TaskMap::record(const std::string& key) const {
  auto it = tasks_.find(key);
  return it == tasks_.end() ? nullptr : &it->second;
}

std::optional<Task> TaskMap::build(const TaskRecord& record) const {
  // A whole record answers a copy; otherwise the task is read again from the entry's text on every
  // call, and a record with neither, or with a text that does not read, answers nothing.
  if (record.whole) return *record.whole;
  if (record.entry == nullptr) return std::nullopt;
  const Entry& entry = *record.entry;
  auto task = task_from_entry(entry.href, entry.list_id, entry.ics, is_pending(entry));
  if (!task.ok()) return std::nullopt;
  return std::move(task).value();
}

const Task* TaskMap::find(const std::string& key) const {
  auto it = tasks_.find(key);
  if (it == tasks_.end()) return nullptr;
  if (it->second.whole) return it->second.whole.get();
  // An entry-backed task is built once and kept in built_, so later finds answer the same object;
  // store_record, erase and clear drop it.
  auto built = built_.find(key);
  if (built == built_.end()) {
    std::optional<Task> task = build(it->second);
    if (!task) return nullptr;
    built = built_.emplace(key, std::move(*task)).first;
  }
  return &built->second;
}

TaskMap::TaskMap(const TaskMap& other) {
  // A stamp of its own: the copy's order need not be that of `other`.
  changed();
  reserve(other.tasks_.size());
  for (const auto& [key, record] : other.tasks_) {
    std::optional<Task> task = other.build(record);
    if (!task) continue;
    TaskRecord copy = record_of(key, *task);
    copy.whole = std::make_unique<const Task>(std::move(*task));
    store_record(key, std::move(copy));
    // store_record drew a fresh number; restoring the original stamp lets the copied changes_
    // items, matched by stamp in changed_since, still fit.
    tasks_.at(key).changed = record.changed;
  }
  // The copy tells of the same changes as the original.
  sequence_ = other.sequence_;
  floor_ = other.floor_;
  removed_ = other.removed_;
  changes_ = other.changes_;
}

TaskMap& TaskMap::operator=(const TaskMap& other) {
  if (this != &other) *this = TaskMap(other);
  return *this;
}

TaskRecord TaskMap::record_of(const std::string& key, const Task& task) {
  TaskRecord record;
  // The id is stored only when it differs from the key, so the usual record carries no extra
  // string.
  if (task.id != key) record.id = std::make_unique<const std::string>(task.id);
  record.uid = task.uid;
  record.parent_uid = task.parent_uid;
  // List ids are kept once in list_ids_ until clear, so each record points at a shared string
  // instead of holding its own.
  record.list_id = &*list_ids_.insert(task.list_id).first;
  record.completed = task.completed;
  record.reminder = reminder_fields_of(task);
  return record;
}

// The indexes hold pointers to keys, so the key given must be the one stored in tasks_, not a
// caller's copy.
void TaskMap::link(const std::string& stored_key, const TaskRecord& stored) {
  if (stored.parent_uid) by_parent_.emplace(*stored.parent_uid, &stored_key);
  by_uid_.emplace(stored.uid, &stored_key);
}

void TaskMap::unlink(const std::string& key, const TaskRecord& record) {
  if (record.parent_uid) unlink_from(by_parent_, *record.parent_uid, key);
  unlink_from(by_uid_, record.uid, key);
}

void TaskMap::changed() {
  // Generations come from one counter shared by all maps, so a copy never shares a number with its
  // source; loaded_tasks_json compares them to tell whether any task changed.
  static std::atomic<std::uint64_t> next_generation{1};
  generation_ = next_generation.fetch_add(1, std::memory_order_relaxed);
}

void TaskMap::log_change(const std::string& key, std::uint64_t sequence) {
  changes_.emplace_back(sequence, key);
  // The log also holds items that later changes or removals made stale; once it outgrows twice the
  // task count plus slack, only the items matching a key's current stamp are kept.
  if (changes_.size() <= 2 * tasks_.size() + kChangeLogSlack) return;
  std::erase_if(changes_, [this](const auto& item) {
    auto it = tasks_.find(item.second);
    return it == tasks_.end() || it->second.changed != item.first;
  });
}

std::vector<std::pair<const std::string*, const TaskRecord*>> TaskMap::changed_since(std::uint64_t since) const {
  std::vector<std::pair<const std::string*, const TaskRecord*>> changed;
  // Relies on items being appended in rising sequence order: the walk stops at the first item not
  // newer than `since`, and the reversal gives oldest first.
  for (auto item = changes_.rbegin(); item != changes_.rend() && item->first > since; ++item) {
    auto it = tasks_.find(item->second);
    // Each key once: only the item of its last change matches its record.
    if (it != tasks_.end() && it->second.changed == item->first) changed.emplace_back(&it->first, &it->second);
  }
  std::reverse(changed.begin(), changed.end());
  return changed;
}

void TaskMap::reserve(std::size_t count) {
  tasks_.reserve(count);
  by_uid_.reserve(count);
}

void TaskMap::store_record(const std::string& key, TaskRecord record) {
  changed();
  built_.erase(key);
  auto it = tasks_.find(key);
  if (it != tasks_.end()) {
    unlink(key, it->second);
    // The same key under another id (another spelling of the href): the pages drop the old id.
    if (id_of(key, it->second) != id_of(key, record)) log_removed(id_of(key, it->second));
    record.changed = ++sequence_;
    it->second = std::move(record);
  } else {
    record.changed = ++sequence_;
    it = tasks_.emplace(key, std::move(record)).first;
  }
  link(it->first, it->second);
  log_change(it->first, it->second.changed);
}

void TaskMap::put(const std::string& key, Task task) {
  TaskRecord record = record_of(key, task);
  record.whole = std::make_unique<const Task>(std::move(task));
  store_record(key, std::move(record));
}

void TaskMap::put(const std::string& key, const Task& task, const Entry& source) {
  TaskRecord record = record_of(key, task);
  record.entry = &source;
  store_record(key, std::move(record));
}

void TaskMap::fill(std::span<const std::pair<const std::string*, const Entry*>> sources, const ReadTask& read) {
  clear();
  reserve(sources.size());
  // This first pass only inserts keys, so all rehashing ends before any text is read; duplicate
  // keys cannot arise because the sources come from a map.
  for (const auto& [key, entry] : sources) tasks_.try_emplace(*key).first->second.entry = entry;
  // No key is added from here on, so the order of the walk is the map's order for good.
  for (auto it = tasks_.begin(); it != tasks_.end();) {
    const Entry& entry = *it->second.entry;
    std::optional<Task> task = read(entry);
    if (!task) {
      it = tasks_.erase(it);
      continue;
    }
    it->second = record_of(it->first, *task);
    it->second.entry = &entry;
    it->second.changed = ++sequence_;
    link(it->first, it->second);
    ++it;
  }
  // The numbers drawn here are not logged: they lie between the floor the clear raised and the
  // number of the fill's end, and no revision can be marked in between.
  changed();
}

// Logs the task's id as removed so readers drop it; an unknown key changes nothing and answers
// false.
bool TaskMap::erase(const std::string& key) {
  auto it = tasks_.find(key);
  if (it == tasks_.end()) return false;
  changed();
  built_.erase(key);
  unlink(key, it->second);
  log_removed(id_of(key, it->second));
  tasks_.erase(it);
  return true;
}

// Draws a new stamp without reading the task again, so changed_since reports the key after an
// entry change that leaves its fields as they were; an unknown key is ignored.
void TaskMap::touch(const std::string& key) {
  auto it = tasks_.find(key);
  if (it == tasks_.end()) return;
  it->second.changed = ++sequence_;
  log_change(it->first, it->second.changed);
}

void TaskMap::log_removed(std::string id) {
  // Only the newest kRemovedLogSize removals are kept; floor_ rises to the number of each one
  // dropped, so the removals numbered above the floor are still logged.
  removed_.emplace_back(++sequence_, std::move(id));
  while (removed_.size() > kRemovedLogSize) {
    floor_ = removed_.front().first;
    removed_.pop_front();
  }
}

void TaskMap::clear() {
  changed();
  // Every task goes at once: the pages read the whole store again.
  floor_ = ++sequence_;
  removed_.clear();
  changes_.clear();
  tasks_.clear();
  by_parent_.clear();
  by_uid_.clear();
  list_ids_.clear();
  built_.clear();
}

std::vector<std::string> TaskMap::children_of(const std::string& uid) const {
  std::vector<std::string> keys;
  auto [first, last] = by_parent_.equal_range(uid);
  for (auto it = first; it != last; ++it) keys.push_back(*it->second);
  return keys;
}

// A uid may occur in several lists; the answer is true only when one of its records lies in
// `list_id`.
bool TaskMap::has_uid_in_list(const std::string& uid, const std::string& list_id) const {
  auto [first, last] = by_uid_.equal_range(uid);
  for (auto it = first; it != last; ++it) {
    const TaskRecord* found = record(*it->second);
    if (found != nullptr && *found->list_id == list_id) return true;
  }
  return false;
}

std::vector<std::string> TaskMap::keys_with_uid(const std::string& uid) const {
  std::vector<std::string> keys;
  auto [first, last] = by_uid_.equal_range(uid);
  for (auto it = first; it != last; ++it) keys.push_back(*it->second);
  return keys;
}

// ---- shared operations ----

std::string task_key(std::string_view href) { return lossy_utf8(percent_decode(href)); }

// Pre-increment: each call answers one more than the last stamp taken.
std::uint64_t take_version_stamp(Store& store) { return ++store.next_version; }

std::string utc_time_text(std::chrono::system_clock::time_point at) {
  Instant instant = Instant::from_time_point(at);
  // Nanoseconds are dropped so the text carries whole seconds.
  instant.nanos = 0;
  return format_rfc3339(instant);
}

CoreError task_gone_error() { return CoreError::not_found("This task no longer exists"); }

Result<LiveEntry> find_live_entry(const Store& store, std::string_view id) {
  // Ids are percent-decoded to keys, so "a%20b.ics" and "a b.ics" find the same entry; a missing
  // or non-live entry reads as gone.
  std::string key = task_key(id);
  auto it = store.entries.find(key);
  if (it == store.entries.end() || !is_live(it->second)) return task_gone_error();
  return LiveEntry{std::move(key), it->second};
}

Result<TaskList> writable_list(const Store& store, std::string_view list_id) {
  auto it =
      std::find_if(store.lists.begin(), store.lists.end(), [&](const TaskList& list) { return list.id == list_id; });
  if (it == store.lists.end()) return CoreError::not_found("This list no longer exists");
  if (it->read_only) return CoreError::invalid("\u201C" + it->name + "\u201D is read-only");
  return *it;
}

void track_pending(Store& store, const std::string& key) {
  // The generation, change cache and task stamp move first; pending_keys then follows the entry's
  // current state, so a removed or synced entry's key leaves the set.
  ++store.entries_generation;
  store.cache_changes.add(key);
  // The entry changed: what the pages see of its task may have too (its pending state, its text).
  store.tasks.touch(key);
  auto it = store.entries.find(key);
  if (it != store.entries.end() && is_pending(it->second)) {
    store.pending_keys.insert(key);
  } else {
    store.pending_keys.erase(key);
  }
}

std::unordered_map<std::string, Entry>::iterator erase_entry(Store& store,
                                                             std::unordered_map<std::string, Entry>::iterator it) {
  // The task and pending key go before the entry, so no record keeps pointing at an erased entry.
  ++store.entries_generation;
  store.cache_changes.add(it->first);
  store.tasks.erase(it->first);
  store.pending_keys.erase(it->first);
  return store.entries.erase(it);
}

void erase_entry(Store& store, const std::string& key) {
  auto it = store.entries.find(key);
  if (it != store.entries.end()) erase_entry(store, it);
}

const std::unordered_set<std::string>& entry_list_ids(const Store& store) {
  auto& kept = store.entry_lists;
  // Recomputed only when entries_generation has moved since the last call; otherwise the cached
  // set is answered.
  if (!kept || kept->first != store.entries_generation) {
    // An account has a few lists and many entries: the first few ids met are compared in turn
    // rather than hashed for every entry; only further ids go to the set directly.
    constexpr std::size_t kCompared = 8;
    std::vector<const std::string*> met;
    std::unordered_set<std::string> ids;
    for (const auto& [key, entry] : store.entries) {
      const std::string& id = entry.list_id;
      // With ids A and B met first, each later entry of A or B costs at most two string
      // comparisons; a ninth distinct id and those after it go to the set, which keeps each once.
      if (std::any_of(met.begin(), met.end(), [&](const std::string* seen) { return *seen == id; })) continue;
      if (met.size() < kCompared) {
        met.push_back(&id);
      } else {
        ids.insert(id);
      }
    }
    for (const std::string* id : met) ids.insert(*id);
    kept.emplace(store.entries_generation, std::move(ids));
  }
  return kept->second;
}

void reindex_entry(Store& store, const std::string& key) {
  // track_pending comes first, so the pending set and stamps follow the entry even when its task
  // is then removed; a tombstone or missing entry keeps no task.
  track_pending(store, key);
  auto it = store.entries.find(key);
  if (it == store.entries.end() || !is_live(it->second)) {
    store.tasks.erase(key);
    return;
  }
  const Entry& entry = it->second;
  auto task = task_from_entry(entry.href, entry.list_id, entry.ics, is_pending(entry));
  if (!task.ok()) {
    // A text that does not read is logged and its task dropped; the entry itself stays.
    log_warn(log_target::store, "skipping unreadable task {}: {}", entry.href, model_error_message(task.error().model));
    store.tasks.erase(key);
    return;
  }
  store.tasks.put(key, *task, entry);
}

void reindex_all(Store& store) {
  ++store.entries_generation;
  store.cache_changes.add_all();
  // pending_keys is rebuilt from every entry, tombstones included, while only live entries feed
  // the task map.
  store.pending_keys.clear();
  std::vector<std::pair<const std::string*, const Entry*>> live;
  live.reserve(store.entries.size());
  for (const auto& [key, entry] : store.entries) {
    if (is_pending(entry)) store.pending_keys.insert(key);
    if (is_live(entry)) live.emplace_back(&key, &entry);
  }
  // Each task's JSON text is written as it is read, in the order of the task map, which is the
  // order a snapshot writes: the texts are the tasks' part of the first snapshot as they stand.
  // The room for them is generous, so that the snapshot's head and tail fit in beside them.
  std::string tasks_json;
  store.tasks.fill(live, [&](const Entry& entry) -> std::optional<Task> {
    auto task = task_from_entry(entry.href, entry.list_id, entry.ics, is_pending(entry));
    if (!task.ok()) {
      log_warn(log_target::store, "skipping unreadable task {}: {}", entry.href,
               model_error_message(task.error().model));
      return std::nullopt;
    }
    const bool first = tasks_json.empty();
    if (!first) tasks_json += ',';
    append_task_json(tasks_json, *task);
    // The room is sized from the first task's text: 500 bytes with 1000 live entries and 3 lists
    // reserves 500·1000·3/2 + 4096 + 768 = 754,864 bytes.
    if (first) tasks_json.reserve(tasks_json.size() * live.size() * 3 / 2 + 4096 + 256 * store.lists.size());
    return std::move(task).value();
  });
  // Tagged with the generation fill left, so snapshot_json_of_store takes the text only while no
  // task has changed since.
  store.loaded_tasks_json.emplace(store.tasks.generation(), std::move(tasks_json));
  start_change_log(store);
}

void mark_changed(Store& store, Seen seen) { mark_changed(store, std::span<const std::string>(), seen); }

void mark_changed(Store& store, const std::string& key, Seen seen) {
  mark_changed(store, std::span<const std::string>(&key, 1), seen);
}

void mark_changed(Store& store, std::span<const std::string> keys, Seen seen) {
  // Keys are reindexed before the revision moves, so a reader of the new revision finds their
  // tasks updated; Seen::no only sets the dirty flag.
  for (const std::string& key : keys) reindex_entry(store, key);
  if (seen == Seen::yes) {
    ++store.revision;
    note_revision(store);
  }
  store.dirty = true;
}

bool list_has_uid(const Store& store, const std::string& uid, const std::string& list_id) {
  return store.tasks.has_uid_in_list(uid, list_id);
}

void cache_events(Store& store, const std::string& from, const std::string& to, std::vector<CalEvent> events) {
  // A range with the same bounds is replaced and moved to the back; beyond kMaxCachedRanges the
  // front, the oldest stored, is dropped.
  std::erase_if(store.events, [&](const CachedEvents& range) { return range.from == from && range.to == to; });
  store.events.push_back(CachedEvents{from, to, utc_time_text(now()), std::move(events)});
  if (store.events.size() > kMaxCachedRanges) store.events.erase(store.events.begin());
  store.cache_changes.add_events();
  mark_changed(store, Seen::no);
}

CachedLookup lookup_cached_events(const Store& store, std::string_view from, std::string_view to) {
  for (const CachedEvents& range : store.events) {
    // Both bounds must match exactly; an overlapping range is not used, and a miss answers an
    // empty lookup.
    if (range.from == from && range.to == to) return CachedLookup{range.events, range.fetched_at};
  }
  return {};
}

}  // namespace tasks_core
