/*
 * Measures the JSON the pages receive from a store opened from a cache file. First the whole
 * snapshot is written once to a file and then timed over repeated rounds; then, after each of a
 * series of edits, the changes for that edit are timed. measure_snapshot_event runs both parts in
 * that order on the same store. Each time is reported as the median of its rounds.
 */
#include "snapshot_event_measure.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

#include "process_stats.hpp"
#include "store/cache_file.hpp"
#include "store/changes.hpp"
#include "store/local_ops.hpp"
#include "store/snapshot.hpp"

namespace quorvel::bench {

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // Takes the middle element after sorting; for an even count this is the upper one, so 4 values
  // give index 2. The vector must not be empty.
  return values[values.size() / 2];
}

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// What the pages are told of one edit instead of the whole store: each round retitles one task and
// writes the changes since the revision before it (changes_event.json_ms, changes_event.kib).
int measure_one_edit(tasks_core::Store& store, int repeat) {
  std::vector<std::string> ids;
  for (const auto& [key, record] : store.tasks.records()) {
    ids.push_back(tasks_core::TaskMap::id_of(key, record));
    // Collects at most repeat task ids; with fewer tasks than rounds, the rounds cycle through the
    // ids by index modulo their count.
    if (ids.size() == static_cast<std::size_t>(repeat)) break;
  }
  std::vector<double> json_ms;
  std::size_t size = 0;
  for (int i = 0; i < repeat; ++i) {
    // The revision taken before the edit bounds the changes text, so each round's text covers only
    // that one edit.
    const std::uint64_t from = store.revision;
    tasks_core::TaskPatch patch;
    patch.summary = "Edited " + std::to_string(i);
    if (!tasks_core::edit_task(store, ids[static_cast<std::size_t>(i) % ids.size()], patch).ok()) {
      std::fprintf(stderr, "the edit failed\n");
      return 1;
    }
    const auto start = Clock::now();
    const std::string text = tasks_core::changes_json_of_store(store, from);
    json_ms.push_back(ms_between(start, Clock::now()));
    // Only the last round's size is kept and printed.
    size = text.size();
  }
  print_figure("changes_event.json_ms", median(json_ms));
  print_figure("changes_event.kib", static_cast<double>(size) / 1024.0);
  return 0;
}

}  // namespace

int measure_snapshot_event(const std::string& cache_path, const std::string& snapshot_out, int repeat) {
  tasks_core::Store store = tasks_core::open_store(cache_path);
  // An empty store stops here, because the edit rounds below need at least one task id.
  if (store.tasks.empty()) {
    std::fprintf(stderr, "%s holds no tasks\n", cache_path.c_str());
    return 1;
  }
  {
    // This first write is not timed, and its scope ends before the timed rounds, releasing the
    // text.
    const std::string text = tasks_core::snapshot_json_of_store(store);
    std::ofstream out(snapshot_out, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", snapshot_out.c_str());
      return 1;
    }
    print_figure("snapshot_event.mib", static_cast<double>(text.size()) / (1024.0 * 1024.0));
  }

  // The whole snapshot, as the app scheme writes it for a page's start or after a gap.
  std::vector<double> json_ms;
  for (int i = 0; i < repeat; ++i) {
    const auto start = Clock::now();
    const std::string text = tasks_core::snapshot_json_of_store(store);
    json_ms.push_back(ms_between(start, Clock::now()));
  }
  print_figure("snapshot_event.json_ms", median(json_ms));
  return measure_one_edit(store, repeat);
}

}  // namespace quorvel::bench
