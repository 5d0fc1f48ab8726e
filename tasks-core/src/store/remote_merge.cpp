#include "store/remote_merge.hpp"

#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include <utility>

#include "base/log.hpp"
#include "store/history.hpp"
#include "store/local_ops.hpp"

namespace tasks_core {

namespace {

// Index of the first list whose id equals `href` byte for byte or as a task key.
std::optional<std::size_t> matching_list(const std::vector<TaskList>& lists, const std::vector<std::string>& list_keys,
                                         const std::string& href, const std::string& href_key) {
  for (std::size_t i = 0; i < lists.size(); ++i) {
    if (lists[i].id == href || list_keys[i] == href_key) return i;
  }
  return std::nullopt;
}

// Gives the entries, conflicts and saved undo entries of list `from` the list id `to`.
void move_list_contents(Store& store, const std::string& from, const std::string& to) {
  for (auto& [key, entry] : store.entries) {
    if (entry.list_id != from) continue;
    entry.list_id = to;
    reindex_entry(store, key);
  }
  for (auto& [key, conflict] : store.conflicts) {
    if (conflict.list_id == from) conflict.list_id = to;
  }
  for (auto& [token, batch] : store.undo) {
    for (auto& [key, entry] : batch) {
      if (entry.list_id == from) entry.list_id = to;
    }
  }
}

// The summary of an entry read as a pending task; empty when the text does not read.
std::string entry_title(const Entry& entry) {
  auto task = task_from_entry(entry.href, entry.list_id, entry.ics, true);
  return task.ok() ? task.value().summary : std::string();
}

bool lists_differ(const std::vector<TaskList>& a, const std::vector<TaskList>& b) {
  if (a.size() != b.size()) return true;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].id != b[i].id || a[i].name != b[i].name || a[i].color != b[i].color || a[i].order != b[i].order ||
        a[i].read_only != b[i].read_only) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool conflict_resolved(const Store& store, const std::string& key, const Conflict& conflict) {
  const Task* task = store.tasks.find(key);
  if (!conflict.local) return task == nullptr && store.entries.count(key) == 0;
  if (task == nullptr) return false;
  auto local = task_from_entry(conflict.href, conflict.list_id, *conflict.local, false);
  return local.ok() && same_task_content(local.value(), *task);
}

std::string notice_name(std::string_view title, std::string_view fallback) {
  if (title.empty()) return std::string(fallback);
  return "\u201C" + std::string(title) + "\u201D";
}

std::string vanished_list_notice(std::string_view title) {
  return notice_name(title, "A task") + " could not be saved because its list no longer exists.";
}

std::vector<StaleList> apply_remote_calendars(Store& store, const std::vector<RemoteCalendar>& calendars,
                                              std::vector<std::string>& notices) {
  std::vector<const RemoteCalendar*> kept;
  for (const RemoteCalendar& calendar : calendars) {
    if (calendar.todo) kept.push_back(&calendar);
  }

  std::vector<std::string> list_keys;
  list_keys.reserve(store.lists.size());
  for (const TaskList& list : store.lists) list_keys.push_back(task_key(list.id));

  std::vector<std::optional<std::size_t>> matches;
  matches.reserve(kept.size());
  for (const RemoteCalendar* calendar : kept) {
    matches.push_back(matching_list(store.lists, list_keys, calendar->href, task_key(calendar->href)));
  }

  // A list matched only through its task key takes the calendar's href as its id; its contents
  // follow it, unless some calendar still carries the old id itself.
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (!matches[i]) continue;
    const std::string& old_id = store.lists[*matches[i]].id;
    const std::string& new_id = kept[i]->href;
    if (old_id == new_id) continue;
    const bool old_id_kept =
        std::any_of(kept.begin(), kept.end(), [&](const RemoteCalendar* calendar) { return calendar->href == old_id; });
    if (!old_id_kept) move_list_contents(store, old_id, new_id);
  }

  std::vector<bool> is_stale(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const TaskList* local = matches[i] ? &store.lists[*matches[i]] : nullptr;
    is_stale[i] = local == nullptr || !local->ctag || !kept[i]->ctag || *local->ctag != *kept[i]->ctag;
  }

  std::vector<StaleList> stale;
  std::vector<TaskList> new_lists;
  new_lists.reserve(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const RemoteCalendar& calendar = *kept[i];
    const TaskList* local = matches[i] ? &store.lists[*matches[i]] : nullptr;
    if (is_stale[i]) stale.push_back(StaleList{calendar.href, calendar.ctag});

    TaskList list;
    list.id = calendar.href;
    list.name = calendar.name;
    list.color = calendar.color;
    list.order = calendar.order;
    list.read_only = calendar.read_only;
    if (local != nullptr) list.ctag = local->ctag;
    new_lists.push_back(std::move(list));
  }

  std::unordered_set<std::string> new_ids;
  for (const TaskList& list : new_lists) new_ids.insert(list.id);

  // Entries of lists that are gone. Local work among them is reported, never dropped silently.
  // The ids are kept from run to run while no entry changes: a run where nothing changed does not
  // walk the entries.
  const std::unordered_set<std::string>& held_list_ids = entry_list_ids(store);
  const bool entries_of_gone_lists = std::any_of(held_list_ids.begin(), held_list_ids.end(),
                                                 [&](const std::string& id) { return new_ids.count(id) == 0; });
  std::vector<std::pair<std::string, std::string>> lost;  // (key, title) of each pending entry removed
  for (auto it = store.entries.begin(); entries_of_gone_lists && it != store.entries.end();) {
    if (new_ids.count(it->second.list_id) != 0) {
      ++it;
      continue;
    }
    if (is_pending(it->second)) {
      lost.emplace_back(it->first, entry_title(it->second));
      log_warn(log_target::store, "dropping unsaved change to {}: its list {} no longer exists", it->second.href,
               it->second.list_id);
    }
    it = erase_entry(store, it);
  }
  std::sort(lost.begin(), lost.end());
  for (const auto& [key, title] : lost) notices.push_back(vanished_list_notice(title));

  std::erase_if(store.conflicts, [&](const auto& item) { return new_ids.count(item.second.list_id) == 0; });

  const Seen seen = lists_differ(store.lists, new_lists) ? Seen::yes : Seen::no;
  store.lists = std::move(new_lists);
  mark_changed(store, seen);
  return stale;
}

std::vector<std::string> hrefs_to_fetch(const Store& store, const std::string& list_id,
                                        const std::vector<ListedObject>& listing) {
  std::vector<std::string> hrefs;
  for (const ListedObject& item : listing) {
    auto it = store.entries.find(task_key(item.href));
    if (it == store.entries.end()) {
      hrefs.push_back(item.href);
      continue;
    }
    const Entry& entry = it->second;
    if (is_pending(entry)) continue;
    const bool current = entry.list_id == list_id && entry.etag && item.etag && *entry.etag == *item.etag;
    // A conflict still waiting for the server's copy gets it, even when the tag did not change.
    auto conflict = store.conflicts.find(it->first);
    const bool awaited = conflict != store.conflicts.end() && conflict->second.awaiting;
    if (!current || awaited) hrefs.push_back(item.href);
  }
  return hrefs;
}

UnreadObjects apply_remote_objects(Store& store, const std::string& list_id, const std::vector<ListedObject>& listing,
                                   const std::vector<FetchedObject>& objects, const std::optional<std::string>& ctag) {
  bool changed = false;
  UnreadObjects unread;

  for (const FetchedObject& object : objects) {
    const std::string key = task_key(object.href);
    auto existing = store.entries.find(key);
    if (existing != store.entries.end() && is_pending(existing->second)) continue;

    auto conflict = store.conflicts.find(key);
    if (conflict != store.conflicts.end()) conflict->second.awaiting = false;

    std::optional<std::string> old_ics;
    if (existing != store.entries.end()) {
      if (existing->second.ics == object.ics && existing->second.etag == object.etag) continue;
      old_ics = existing->second.ics;
    }

    store.entries[key] = Entry{object.href, list_id, object.etag, object.ics, EntryState::Synced, 0};
    reindex_entry(store, key);
    if (!store.tasks.contains(key)) {
      if (++unread.count == 1) {
        auto task = task_from_entry(object.href, list_id, object.ics, false);
        unread.first_reason = task.ok() ? std::string("no task") : model_error_message(task.error().model);
      }
    }
    if (old_ics && *old_ics != object.ics) record_version(store, key, VersionSource::Elsewhere, old_ics, object.ics);
    changed = true;
  }

  // Synced entries of this list that the server no longer lists were deleted there.
  std::unordered_set<std::string> listed;
  for (const ListedObject& item : listing) listed.insert(task_key(item.href));
  for (auto it = store.entries.begin(); it != store.entries.end();) {
    const Entry& entry = it->second;
    if (entry.list_id != list_id || is_pending(entry) || listed.count(it->first) != 0) {
      ++it;
      continue;
    }
    auto conflict = store.conflicts.find(it->first);
    if (conflict != store.conflicts.end()) {
      conflict->second.remote_deleted = true;
      conflict->second.awaiting = false;
    }
    // An undo of an earlier deletion of the task must not bring it back behind this one's back.
    mark_undo_deleted_elsewhere(store, it->first);
    it = erase_entry(store, it);
    changed = true;
  }

  auto list = std::find_if(store.lists.begin(), store.lists.end(), [&](const TaskList& l) { return l.id == list_id; });
  if (list != store.lists.end()) list->ctag = ctag;

  for (auto it = store.conflicts.begin(); it != store.conflicts.end();) {
    const Conflict& conflict = it->second;
    // A deletion here whose object the server no longer has either: both sides agree, and such a
    // conflict could never be shown (it has neither side).
    const bool both_deleted = conflict.remote_deleted && !conflict.local;
    if (!conflict.awaiting &&
        (both_deleted || (!conflict.remote_deleted && conflict_resolved(store, it->first, conflict)))) {
      it = store.conflicts.erase(it);
      mark_changed(store);
    } else {
      ++it;
    }
  }

  mark_changed(store, changed ? Seen::yes : Seen::no);
  return unread;
}

std::optional<std::string> unread_objects_notice(const Store& store, const std::string& list_id,
                                                 const UnreadObjects& unread) {
  if (unread.count == 0) return std::nullopt;
  auto list = std::find_if(store.lists.begin(), store.lists.end(), [&](const TaskList& l) { return l.id == list_id; });
  const std::string name = notice_name(list != store.lists.end() ? list->name : std::string(), "a list");
  const std::string tasks = unread.count == 1 ? "1 task" : std::to_string(unread.count) + " tasks";
  return tasks + " of " + name + " could not be read and " + (unread.count == 1 ? "is" : "are") +
         " not shown (the first: " + unread.first_reason + "); the rest of the list is up to date.";
}

}  // namespace tasks_core
