/*
 * Builds benchmark stores from generated calendar objects. filled_store spreads the objects round
 * robin over three fixed lists as synced entries, each indexed as it is added. used_store starts
 * from that store and adds version histories, local edits, a next version, a last sync time and a
 * save path. The result matches a store that has been used and cached.
 */
#include "bench_store.hpp"

#include <utility>

namespace quorvel::bench {

using namespace tasks_core;

Store filled_store(const std::vector<CalendarObject>& objects, std::vector<std::string>* hrefs) {
  Store store;
  store.account = Account{"http://127.0.0.1:8080/dav.php", "bench", "/dav.php/principals/bench/",
                          "/dav.php/calendars/bench/", false};
  const auto& ids = bench_list_ids();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    TaskList list;
    list.id = ids[i];
    list.name = i == 0 ? "Tasks" : (i == 1 ? "Work" : "Home");
    list.color = "#3b82f6ff";
    list.order = static_cast<std::int64_t>(i + 1);
    list.ctag = "42";
    store.lists.push_back(std::move(list));
  }
  store.entries.reserve(objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const CalendarObject& object = objects[i];
    const std::string& list_id = ids[i % ids.size()];
    // For object 1 the list is ".../work/", so its href is that list id followed by the object's
    // uid and ".ics". Its entity tag is "\"etag-1\"", quotes included.
    std::string href = list_id + object.uid + ".ics";
    const std::string key = task_key(href);
    store.entries[key] = Entry{href, list_id, "\"etag-" + std::to_string(i) + "\"", object.ics, EntryState::Synced, 0};
    reindex_entry(store, key);
    if (hrefs != nullptr) hrefs->push_back(std::move(href));
  }
  return store;
}

Store used_store(const std::vector<CalendarObject>& objects, const std::string& path) {
  Store store = filled_store(objects);
  std::uint64_t stamp = 0;
  std::size_t i = 0;
  // The selection follows store.entries' own iteration order, not the objects' order. With 100
  // entries the counter picks i = 0, 5, 10 … for history and i = 0 and 50 for edits, which get
  // stamps 1 and 2 and leave next_version at 3.
  for (auto& [key, entry] : store.entries) {
    if (i % 5 == 0) {
      store.history[key] = {Version{"2025-02-01T09:00:00Z", VersionSource::Created, entry.ics},
                            Version{"2025-02-20T17:30:00Z", VersionSource::Here, entry.ics}};
    }
    if (i % 50 == 0) {
      entry.state = EntryState::Modified;
      entry.version = ++stamp;
      // This reindexes so the index reflects the Modified state.
      reindex_entry(store, key);
    }
    ++i;
  }
  store.next_version = stamp + 1;
  store.last_sync = "2025-03-01T08:00:00Z";
  store.path = path;
  store.dirty = true;
  return store;
}

}  // namespace quorvel::bench
