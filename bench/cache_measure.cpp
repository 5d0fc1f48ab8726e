/*
 * Runs the three cache measurements the header declares, and each prints its figures through
 * print_figure under a key built by figure. write_cache_file builds a used store from objects_of
 * and saves it. measure_cache_load times open_store and snapshot_json_of_store as one span, then
 * reads heap and resident memory against readings taken before the load. measure_cache_serialize
 * reopens a file and times serialize_cache alone. The load and serialize paths use loaded_whole to
 * confirm the store holds the expected count, and return 1 otherwise, as write_cache_file does
 * when the save fails.
 */
#include "cache_measure.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "bench_store.hpp"
#include "process_stats.hpp"
#include "store/cache_file.hpp"
#include "store/snapshot.hpp"

namespace quorvel::bench {

namespace {

using namespace tasks_core;

// open_store never fails: a file it could not use leaves an empty store, which must not pass for
// a fast load.
bool loaded_whole(const Store& store, const std::string& path, std::size_t count) {
  // Only the task count is compared, so a file written with a different N fails here just as an
  // unreadable one does.
  if (store.tasks.size() == count) return true;
  std::fprintf(stderr, "%s loaded %zu tasks instead of %zu\n", path.c_str(), store.tasks.size(), count);
  return false;
}

// Builds the figure key from kind and count: Simple with 500 tasks and "load.ms" gives
// "cache.simple.n500.load.ms", while Realistic at kCorpusTasks gives "cache.load.ms".
std::string figure(CacheKind kind, std::size_t count, std::string_view name) {
  std::string key = kind == CacheKind::Simple ? "cache.simple." : "cache.";
  if (count != kCorpusTasks) key.append("n").append(std::to_string(count)).append(".");
  return key.append(name);
}

std::vector<CalendarObject> objects_of(CacheKind kind, std::size_t count) {
  if (kind == CacheKind::Simple) return generate_simple_objects(count);
  // At the corpus size, the realistic objects come from the shared corpus, made once per run,
  // instead of being generated again.
  if (count == kCorpusTasks) return corpus().objects;
  return generate_objects(count);
}

}  // namespace

int write_cache_file(const std::string& path, CacheKind kind, std::size_t count) {
  Store store = used_store(objects_of(kind, count), path);
  Status saved = save_cache(store);
  if (!saved.ok()) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), core_error_message(saved.error()).c_str());
    return 1;
  }
  print_figure(figure(kind, count, "file_mib"),
               static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0));
  return 0;
}

int measure_cache_load(const std::string& path, CacheKind kind, std::size_t count) {
  // The baselines are read before open_store, so the later differences count only what the load
  // and the snapshot text left behind.
  const std::size_t heap_before = heap_in_use_bytes();
  const std::size_t rss_before = current_rss_bytes();
  const double cpu_start = cpu_seconds();
  const auto start = std::chrono::steady_clock::now();
  Store store = open_store(path);
  const double load_seconds = seconds_since(start);
  std::string json = snapshot_json_of_store(store);
  // Both durations share one start, so load_json.ms includes load.ms.
  const double total_seconds = seconds_since(start);
  const double total_cpu = cpu_seconds() - cpu_start;
  if (!loaded_whole(store, path, count)) return 1;
  const double json_mib = static_cast<double>(json.size()) / (1024.0 * 1024.0);
  // The text sent to the page is not kept; what the store keeps of it is. (Assigning an empty
  // string would keep the text's buffer: it must be given back.)
  std::string().swap(json);
  const double tasks = static_cast<double>(count);
  // Per-task figures in KiB: for example, 40 MiB more heap over 10,000 tasks gives 41943040 /
  // 10000 / 1024, about 4.1 KiB per task.
  const double heap_per_task = static_cast<double>(heap_in_use_bytes() - heap_before) / tasks / 1024.0;
  const double rss_per_task = static_cast<double>(current_rss_bytes() - rss_before) / tasks / 1024.0;
  print_figure(figure(kind, count, "load.ms"), load_seconds * 1000);
  print_figure(figure(kind, count, "load_json.ms"), total_seconds * 1000);
  print_figure(figure(kind, count, "load_json.cpu_ms"), total_cpu * 1000);
  print_figure(figure(kind, count, "load_json.rss_mib"), peak_rss_mib());
  print_figure(figure(kind, count, "snapshot_json_mib"), json_mib);
  print_figure(figure(kind, count, "heap_per_task_kib"), heap_per_task);
  print_figure(figure(kind, count, "rss_per_task_kib"), rss_per_task);
  return 0;
}

int measure_cache_serialize(const std::string& path, CacheKind kind, std::size_t count) {
  Store store = open_store(path);
  if (!loaded_whole(store, path, count)) return 1;
  // The store is marked dirty before the clock starts, and an empty result from serialize_cache is
  // then reported as a failure.
  store.dirty = true;
  const double cpu_start = cpu_seconds();
  const auto start = std::chrono::steady_clock::now();
  auto taken = serialize_cache(store);
  const double seconds = seconds_since(start);
  const double cpu = cpu_seconds() - cpu_start;
  if (!taken) {
    std::fprintf(stderr, "serialize_cache took nothing\n");
    return 1;
  }
  print_figure(figure(kind, count, "serialize.ms"), seconds * 1000);
  print_figure(figure(kind, count, "serialize.cpu_ms"), cpu * 1000);
  print_figure(figure(kind, count, "serialize.rss_mib"), peak_rss_mib());
  return 0;
}

}  // namespace quorvel::bench
