#include "bench_store.hpp"

#include <utility>

namespace quorvel::bench {

using namespace tasks_core;

Store filled_store(const Corpus& data, std::vector<std::string>* hrefs) {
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
  store.entries.reserve(data.objects.size());
  for (std::size_t i = 0; i < data.objects.size(); ++i) {
    const CalendarObject& object = data.objects[i];
    const std::string& list_id = ids[i % ids.size()];
    std::string href = list_id + object.uid + ".ics";
    const std::string key = task_key(href);
    store.entries[key] = Entry{href, list_id, "\"etag-" + std::to_string(i) + "\"", object.ics, EntryState::Synced, 0};
    reindex_entry(store, key);
    if (hrefs != nullptr) hrefs->push_back(std::move(href));
  }
  return store;
}

}  // namespace quorvel::bench
