// The local store of one account: its records, the task-key rule, the derived task index and the small shared store operations.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "json/json_fields.hpp"
#include "model/events.hpp"
#include "model/task.hpp"
#include "store/changed_keys.hpp"

namespace tasks_core {

// Limits of the store.
inline constexpr std::size_t kMaxCachedRanges = 31;
inline constexpr std::size_t kMaxUndoBatches = 20;
inline constexpr std::size_t kMaxVersions = 25;
// Two edits made here less than this many seconds apart share one version.
inline constexpr std::int64_t kVersionMergeSeconds = 180;

// The synchronisation state of a stored object. The numbers order the push (highest first).
enum class EntryState : std::uint8_t { Synced = 0, Created = 1, Modified = 2, Deleted = 3 };

template <>
struct EnumTexts<EntryState> {
  static constexpr std::string_view texts[] = {"synced", "created", "modified", "deleted"};
};

inline std::string_view entry_state_name(EntryState state) { return enum_text(state); }

// One stored calendar object, tombstones included.
struct Entry {
  std::string href;                 // exactly as the server gave it or as we made it
  std::string list_id;              // the id of its task list
  std::optional<std::string> etag;  // the server's entity tag of the copy last received or stored
  std::string ics;                  // the whole iCalendar text (a tombstone keeps its last text)
  EntryState state = EntryState::Synced;
  std::uint64_t version = 0;  // stamp of the last local write; 0 for a copy from the server

  bool operator==(const Entry&) const = default;
};

constexpr auto field_list(const Entry*) {
  using enum FieldUse;
  return fields("Entry", Field{"href", &Entry::href, required}, Field{"listId", &Entry::list_id, required},
                Field{"etag", &Entry::etag}, Field{"ics", &Entry::ics, required},
                Field{"state", &Entry::state, required}, Field{"version", &Entry::version});
}

inline bool is_live(const Entry& entry) { return entry.state != EntryState::Deleted; }
inline bool is_pending(const Entry& entry) { return entry.state != EntryState::Synced; }

// One calendar collection that accepts tasks.
struct TaskList {
  std::string id;  // the collection's href as the server gave it
  std::string name;
  std::optional<std::string> color;
  std::optional<std::int64_t> order;
  bool read_only = false;
  std::optional<std::string> ctag;  // of the contents last merged

  bool operator==(const TaskList&) const = default;
};

constexpr auto field_list(const TaskList*) {
  using enum FieldUse;
  return fields("TaskList", Field{"id", &TaskList::id, required}, Field{"name", &TaskList::name, required},
                Field{"color", &TaskList::color}, Field{"order", &TaskList::order},
                Field{"readOnly", &TaskList::read_only},
                // Only the cache file holds a ctag: the snapshot's lists are written without.
                Field{"ctag", &TaskList::ctag, when_set});
}

// The signed-in account. Never holds the password.
struct Account {
  std::string server_url;
  std::string username;
  std::string principal_url;
  std::string home_url;
  bool accept_invalid_certs = false;

  bool operator==(const Account&) const = default;
};

constexpr auto field_list(const Account*) {
  using enum FieldUse;
  return fields(
      "Account", Field{"serverUrl", &Account::server_url, required}, Field{"username", &Account::username, required},
      Field{"principalUrl", &Account::principal_url, required}, Field{"homeUrl", &Account::home_url, required},
      Field{"acceptInvalidCerts", &Account::accept_invalid_certs});
}

// One cached range of the calendar view.
struct CachedEvents {
  std::string from;        // as the caller asked for it
  std::string to;          // as the caller asked for it
  std::string fetched_at;  // "%Y-%m-%dT%H:%M:%SZ"
  std::vector<CalEvent> events;
};

constexpr auto field_list(const CachedEvents*) {
  using enum FieldUse;
  return fields("CachedEvents", Field{"from", &CachedEvents::from, required}, Field{"to", &CachedEvents::to, required},
                Field{"fetchedAt", &CachedEvents::fetched_at, required},
                Field{"events", &CachedEvents::events, required});
}

// The saved entries of one deletion, each (task key, entry as it was just before), in order. An
// entry saved in the state Deleted is one whose object the push then found deleted elsewhere: an
// undo brings that task back in a conflict with the other deletion, not as a new object.
using UndoBatch = std::vector<std::pair<std::string, Entry>>;

// One open synchronisation conflict, kept under the task key of its href.
struct Conflict {
  std::string href;
  std::string list_id;
  std::string at;                    // when it arose, "%Y-%m-%dT%H:%M:%SZ"
  std::optional<std::string> local;  // the refused local text; none for a refused deletion
  bool remote_deleted = false;       // the server no longer has the object
  bool awaiting = false;             // the server's copy has not been fetched yet

  bool operator==(const Conflict&) const = default;
};

constexpr auto field_list(const Conflict*) {
  using enum FieldUse;
  return fields("Conflict", Field{"href", &Conflict::href, required}, Field{"listId", &Conflict::list_id, required},
                Field{"local", &Conflict::local}, Field{"remoteDeleted", &Conflict::remote_deleted},
                Field{"awaiting", &Conflict::awaiting}, Field{"at", &Conflict::at, required});
}

// Where a recorded version came from.
enum class VersionSource : std::uint8_t { Created = 0, Here = 1, Elsewhere = 2, Earlier = 3 };

template <>
struct EnumTexts<VersionSource> {
  static constexpr std::string_view name = "VersionSource";
  static constexpr std::string_view texts[] = {"created", "here", "elsewhere", "earlier"};
};

// One recorded state of a task: its whole iCalendar text at that moment.
struct Version {
  std::string at;  // "%Y-%m-%dT%H:%M:%SZ"; an "earlier" version may carry the task's own LAST-MODIFIED
  VersionSource source = VersionSource::Here;
  std::string ics;

  bool operator==(const Version&) const = default;
};

constexpr auto field_list(const Version*) {
  using enum FieldUse;
  return fields("Version", Field{"at", &Version::at, required}, Field{"source", &Version::source, required},
                Field{"ics", &Version::ics, required});
}

// What a task's reminders need of it: kept only for a task that may fire one (not completed, with
// reminders, a due date or a snooze).
struct ReminderFields {
  std::optional<std::string> due;
  std::optional<std::string> start;
  std::optional<std::string> modified;
  std::optional<std::string> snoozed_until;
  std::vector<Reminder> reminders;
};

// What the store's lookups read of one task, kept in place of the whole task: the whole task is
// built from its entry's text only when asked for (TaskMap::find), and the snapshot writes each
// task from its text.
struct TaskRecord {
  std::string uid;  // unescaped, not trimmed; empty without a UID
  std::optional<std::string> parent_uid;
  const std::string* list_id = nullptr;  // the task list's id, one text per list (see TaskMap)
  bool completed = false;
  std::unique_ptr<const ReminderFields> reminder;  // none when the task can fire no reminder
  // The entry the task was read from (a node of Store::entries, which stays put until the entry is
  // erased, and then the task is too); none for a task put whole, which `whole` then holds.
  const Entry* entry = nullptr;
  std::unique_ptr<const Task> whole;
  // The map's sequence number (TaskMap::sequence) of the last change of anything the pages see of
  // the task: its put, or a touch of its key.
  std::uint64_t changed = 0;
  // The task's id when it is not its key (an href with escapes); none when they are the same text.
  std::unique_ptr<const std::string> id;
};

// The tasks read from the live entries, by task key, as small records, with lookups of the
// children of a UID and of the tasks holding a UID. Every change goes through put/erase/clear,
// which keep those lookups in step. Iteration order is not defined.
//
// The same calls keep what the pages need to be told of changes: every put, erase, clear and touch
// draws the next number of a sequence; a record carries the number of its last change, and its key
// goes to a log of changes with that number (so that the changes since a number are found without
// walking every task); an erased task's id goes to a short log of removals with its number, and a
// clear (or a log of removals grown past its bound) raises the floor: the changes after a number
// below it are no longer known.
class TaskMap {
 public:
  using Map = std::unordered_map<std::string, TaskRecord>;

  // Walks the whole tasks as (task key, task) pairs, building each with find: for callers that
  // read a few stores' tasks whole (tests, checks). The store's own walks read records().
  class const_iterator {
   public:
    using value_type = std::pair<const std::string&, const Task&>;
    using reference = value_type;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;
    struct Arrow {
      value_type pair;
      const value_type* operator->() const { return &pair; }
    };

    const_iterator() = default;
    const_iterator(const TaskMap* map, Map::const_iterator at) : map_(map), at_(at) { skip_unread(); }
    value_type operator*() const { return {at_->first, *map_->find(at_->first)}; }
    Arrow operator->() const { return Arrow{**this}; }
    const_iterator& operator++() {
      ++at_;
      skip_unread();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& other) const { return at_ == other.at_; }

   private:
    // A record whose text no longer reads (its entry changed without a reindex) is passed over.
    void skip_unread() {
      while (at_ != map_->tasks_.end() && map_->find(at_->first) == nullptr) ++at_;
    }
    const TaskMap* map_ = nullptr;
    Map::const_iterator at_;
  };

  TaskMap() = default;
  // A copy holds its tasks whole (those of `other` are read from the entries of its own store).
  TaskMap(const TaskMap& other);
  TaskMap& operator=(const TaskMap& other);
  // A move takes the nodes themselves, with the lookups pointing into them.
  TaskMap(TaskMap&&) noexcept = default;
  TaskMap& operator=(TaskMap&&) noexcept = default;

  // The whole task of the key, built from its entry's text at the first call after the key last
  // changed; it stays until the key is put or erased again. An entry erased from the store must
  // have its task erased (reindex_entry) before this is called for its key.
  const Task* find(const std::string& key) const;
  // The record of the key; none when the key has no task.
  const TaskRecord* record(const std::string& key) const;
  // The whole task of a record of this map, built anew; none when its text no longer reads.
  std::optional<Task> build(const TaskRecord& record) const;
  bool contains(const std::string& key) const { return tasks_.count(key) != 0; }
  std::size_t size() const { return tasks_.size(); }
  bool empty() const { return tasks_.empty(); }
  const_iterator begin() const { return const_iterator(this, tasks_.begin()); }
  const_iterator end() const { return const_iterator(this, tasks_.end()); }
  // The records by task key, without building any task.
  const Map& records() const { return tasks_; }

  // Room for this many tasks without growing the tables again.
  void reserve(std::size_t count);
  // Stores the task under the key, replacing one already there. Given the entry the task was read
  // from, only its record is kept; without, the task is kept whole.
  void put(const std::string& key, Task task);
  void put(const std::string& key, const Task& task, const Entry& source);
  // Fills the map afresh from the given (task key, entry) pairs, one task each, which `read` builds
  // from the entry (none: the entry has no task). Every key takes its place in the map before the
  // first task is read, so that `read` is called in the map's own order, the order its records are
  // walked in afterwards.
  using ReadTask = std::function<std::optional<Task>(const Entry&)>;
  void fill(std::span<const std::pair<const std::string*, const Entry*>> sources, const ReadTask& read);
  // Removes the task of the key; false when there was none.
  bool erase(const std::string& key);
  void clear();
  // Something the pages see of the key's task changed in place (its entry's pending state, say):
  // its record takes a new sequence number. Nothing for a key without a task.
  void touch(const std::string& key);
  // A task that is not in the map (one shown from a conflict) is no longer shown: its id is logged
  // as removed.
  void log_removed(std::string id);
  // Draws the next sequence number, for a change the pages see that is kept outside the map.
  std::uint64_t next_sequence() { return ++sequence_; }

  // The id of the task of a record of this map stored under `key`.
  static const std::string& id_of(const std::string& key, const TaskRecord& record) {
    return record.id ? *record.id : key;
  }
  // The number of the latest change.
  std::uint64_t sequence() const { return sequence_; }
  // The changes after a number below this one are not all known.
  std::uint64_t floor_sequence() const { return floor_; }
  // The removed ids with the numbers of their removal, oldest first.
  const std::deque<std::pair<std::uint64_t, std::string>>& removed_log() const { return removed_; }
  // The tasks whose records changed after `since` (at or above the floor), as (key, record), each
  // once, oldest change first: as many steps as changes were made since, not as there are tasks.
  std::vector<std::pair<const std::string*, const TaskRecord*>> changed_since(std::uint64_t since) const;

  // The keys of the tasks whose parent UID equals `uid` byte for byte, in no particular order.
  std::vector<std::string> children_of(const std::string& uid) const;
  // True when some task has this UID and this list id, both byte for byte.
  bool has_uid_in_list(const std::string& uid, const std::string& list_id) const;
  // The keys of the tasks whose UID equals `uid` byte for byte, in no particular order.
  std::vector<std::string> keys_with_uid(const std::string& uid) const;

  // A stamp of the contents, drawn anew (process-wide) by every put, erase and clear: two maps with
  // the same stamp hold the same tasks in the same order.
  std::uint64_t generation() const { return generation_; }

 private:
  TaskRecord record_of(const std::string& key, const Task& task);
  void store_record(const std::string& key, TaskRecord record);
  void link(const std::string& stored_key, const TaskRecord& stored);
  void unlink(const std::string& key, const TaskRecord& record);
  void changed();
  void log_change(const std::string& key, std::uint64_t sequence);

  // parent UID -> key of a child, and UID -> key of a task holding it: one pair per task. Both
  // sides point into the nodes of `tasks_` (the record's own UID texts and the node's key), which
  // stay where they are until the task is replaced or erased; put and erase unlink them first.
  using KeyIndex = std::unordered_multimap<std::string_view, const std::string*>;

  Map tasks_;
  KeyIndex by_parent_;
  KeyIndex by_uid_;
  // The list ids of the tasks, each once (an account has a few lists); kept until clear.
  std::unordered_set<std::string> list_ids_;
  // The whole tasks built by find since their keys last changed.
  mutable std::unordered_map<std::string, Task> built_;
  std::uint64_t generation_ = 0;
  std::uint64_t sequence_ = 0;
  std::uint64_t floor_ = 0;
  std::deque<std::pair<std::uint64_t, std::string>> removed_;
  // (number, key) of every put and touch since the last clear (fill's own are left out), oldest first. An item whose key changed
  // again later, or lost its task, is passed over; such items are dropped once they outnumber the
  // tasks (and kChangeLogSlack), so the log stays within twice the tasks and each change costs a
  // few steps.
  std::deque<std::pair<std::uint64_t, std::string>> changes_;
};

// How many items the log of changes may hold beyond twice the tasks before it drops the passed-over.
inline constexpr std::size_t kChangeLogSlack = 1024;

// How many removed ids the task map remembers; the oldest beyond go, raising the floor.
inline constexpr std::size_t kRemovedLogSize = 4096;
// How many revisions the store remembers the sequence number of; older ones are below the floor.
inline constexpr std::size_t kRevisionMarks = 4096;

// A task shown from a conflict (see tasks_waiting_in_conflicts) as last seen when the revision rose:
// its id, its JSON text and the task map's sequence number of its last change.
struct ShownWaitingTask {
  std::string id;
  std::string json;
  std::uint64_t changed = 0;
};

// The whole local copy of one account. One per process, behind the application state's mutex.
struct Store {
  std::vector<TaskList> lists;                // the server's order
  std::vector<CachedEvents> events;           // oldest first, at most kMaxCachedRanges when added
  std::optional<std::filesystem::path> path;  // where the cache file is saved
  std::optional<Account> account;
  std::optional<std::string> last_sync;            // RFC 3339, UTC, whole seconds
  std::unordered_map<std::string, Entry> entries;  // by task key; the persisted truth
  TaskMap tasks;                                   // by task key; derived from the live entries
  // The keys of the pending entries (tombstones included), derived from `entries` like `tasks`
  // and kept in step with them by reindex_entry: counting or listing the changes to push never
  // walks the whole store.
  std::unordered_set<std::string> pending_keys;
  // Raised by every change of an entry (through reindex_entry, track_pending and erase_entry), so
  // that what is derived from all entries can be kept until one of them changes.
  std::uint64_t entries_generation = 0;
  // What changed since the cache copy last took the store, marked by the same calls (and by the
  // history and the cached events as they change); never persisted.
  ChangedKeys cache_changes;
  std::map<std::uint64_t, UndoBatch> undo;  // by token; never persisted
  // The user's own texts that deletions took when they met a change made elsewhere, by undo token
  // and task key: an undo of such a deletion gives the text back as the local side of the task's
  // conflict, never as the task's text, even once the object and its history are gone. Dropped
  // with the token's batch; never persisted.
  std::map<std::uint64_t, std::map<std::string, std::string>> undo_own_texts;
  std::unordered_map<std::string, Conflict> conflicts;            // by task key
  std::unordered_map<std::string, std::vector<Version>> history;  // by task key, oldest first
  std::uint64_t revision = 1;                                     // raised by every change the UI must see
  // The task map's sequence number when each recent revision was reached, oldest first, one per
  // revision: the changes since a revision are those numbered after its mark. Never persisted.
  std::deque<std::pair<std::uint64_t, std::uint64_t>> revision_marks{{1, 0}};
  // The tasks shown from conflicts when the revision last rose, by task key. Never persisted.
  std::unordered_map<std::string, ShownWaitingTask> shown_waiting;
  std::uint64_t next_version = 1;     // raised before each stamp; the stamp takes the new value
  std::uint64_t next_undo_token = 1;  // the token of the next deletion
  bool dirty = false;                 // holds changes the cache file does not have yet
  // Set (to the reason) when the cache file at `path` exists but could not be read, or could not be
  // moved aside after it failed to parse: no save replaces that file during this run.
  std::optional<std::string> cache_write_refused;
  // What the user must be told about the opening of the cache file: it did not read and was moved
  // aside (and where to), or it is kept from saves. Taken once by the program; never persisted.
  std::optional<std::string> open_notice;
  // The tasks' part of the first snapshot (see snapshot_json_of_store), written while the store was
  // loaded so that a start reads each text once, with the generation of `tasks` it holds: taken by
  // the next snapshot when no task changed meanwhile, dropped by it otherwise; never persisted.
  mutable std::optional<std::pair<std::uint64_t, std::string>> loaded_tasks_json;
  // The list ids the entries hold, for entries_generation (see entry_list_ids); never persisted.
  mutable std::optional<std::pair<std::uint64_t, std::unordered_set<std::string>>> entry_lists;
};

// The key of every store map: the href percent-decoded, then read as UTF-8 with each invalid
// sequence replaced by U+FFFD.
std::string task_key(std::string_view href);

// Raises the version counter and answers the new value: the stamp of one local write.
std::uint64_t take_version_stamp(Store& store);

// The time as "%Y-%m-%dT%H:%M:%SZ" in UTC (fraction dropped).
std::string utc_time_text(std::chrono::system_clock::time_point at);

// The live entry of a task id (an href as the UI names the task), with its key.
struct LiveEntry {
  std::string key;
  Entry entry;
};
// NotFound "This task no longer exists" for an unknown id or a tombstone.
Result<LiveEntry> find_live_entry(const Store& store, std::string_view id);

// The list that a local change may touch: NotFound "This list no longer exists" when no list has
// the id (byte for byte), Invalid "“{name}” is read-only" when it is read-only.
Result<TaskList> writable_list(const Store& store, std::string_view list_id);

// Whether the UI must see a change of the store.
enum class Seen : bool { no, yes };

// Every change of the store ends with one call of mark_changed, so that no operation forgets a part
// of it: the task of each given key (an entry the change wrote or removed) is rebuilt, the dirty
// flag is set (the cache file does not hold the change yet) and, for a change the UI must see, the
// revision is raised by 1. One call per operation: the revision counts operations, not entries.
void mark_changed(Store& store, Seen seen = Seen::yes);
void mark_changed(Store& store, const std::string& key, Seen seen = Seen::yes);
void mark_changed(Store& store, std::span<const std::string> keys, Seen seen = Seen::yes);

// Rebuilds the task of the key from its entry: none for a missing entry, a tombstone or a text
// that does not read (logged); the key's pending mark follows the entry too. Changes neither the
// revision nor the dirty flag. mark_changed calls it; call it directly only to fill a store being
// loaded, or within a change that must read the index again before it ends (its mark_changed then
// need not name the key).
void reindex_entry(Store& store, const std::string& key);

// Builds the tasks and the pending marks of every entry of a store being loaded, as reindex_entry
// would one by one, with the task map sized once for them all; writes the tasks' part of the first
// snapshot on the way (Store::loaded_tasks_json).
void reindex_all(Store& store);

// Brings pending_keys in step with the entry of the key: the key is there exactly while a pending
// entry is. reindex_entry does this; a change that rebuilds a task without it calls it itself.
void track_pending(Store& store, const std::string& key);

// Removes an entry with its task and its pending mark; answers the entry after it. The key form
// does nothing for a key without an entry.
std::unordered_map<std::string, Entry>::iterator erase_entry(Store& store,
                                                             std::unordered_map<std::string, Entry>::iterator it);
void erase_entry(Store& store, const std::string& key);

// The list ids held by the entries (tombstones included), walked again only after an entry changed.
const std::unordered_set<std::string>& entry_list_ids(const Store& store);

// NotFound "This task no longer exists".
CoreError task_gone_error();

// True when a task of the store has this UID and this list id, both byte for byte.
bool list_has_uid(const Store& store, const std::string& uid, const std::string& list_id);

// Caches the events of one calendar-view range (replacing the same from/to texts), stamped now,
// keeping at most kMaxCachedRanges after the addition. Sets the dirty flag only.
void cache_events(Store& store, const std::string& from, const std::string& to, std::vector<CalEvent> events);

// The events of the first cached range with exactly these texts and its fetch time; empty and
// none when no such range is cached.
struct CachedLookup {
  std::vector<CalEvent> events;
  std::optional<std::string> fetched_at;
};
CachedLookup lookup_cached_events(const Store& store, std::string_view from, std::string_view to);

}  // namespace tasks_core
