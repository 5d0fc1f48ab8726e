// A store filled with generated objects, as the benchmarks of store operations start from.
#pragma once

#include <string>
#include <vector>

#include "corpus.hpp"
#include "store/store.hpp"

namespace quorvel::bench {

// The lists the corpus is spread over, round robin.
inline const std::vector<std::string>& bench_list_ids() {
  static const std::vector<std::string> ids = {"/dav.php/calendars/bench/tasks/", "/dav.php/calendars/bench/work/",
                                               "/dav.php/calendars/bench/home/"};
  return ids;
}

// A store with the account, the three lists and every object as a synced entry with an entity
// tag, its tasks indexed. Answers the hrefs in the objects' order.
tasks_core::Store filled_store(const std::vector<CalendarObject>& objects, std::vector<std::string>* hrefs = nullptr);

// filled_store as a cache file holds it after some use: every fifth task with a version history
// of two versions, every fiftieth entry edited here and not yet pushed, a last synchronisation
// time. The store is marked dirty and saves to `path`.
tasks_core::Store used_store(const std::vector<CalendarObject>& objects, const std::string& path);

}  // namespace quorvel::bench
