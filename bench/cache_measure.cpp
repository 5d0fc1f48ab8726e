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
bool loaded_whole(const Store& store, const std::string& path) {
  if (store.tasks.size() == kCorpusTasks) return true;
  std::fprintf(stderr, "%s loaded %zu tasks instead of %zu\n", path.c_str(), store.tasks.size(), kCorpusTasks);
  return false;
}

std::string figure(CacheKind kind, std::string_view name) {
  std::string key = kind == CacheKind::Simple ? "cache.simple." : "cache.";
  return key.append(name);
}

}  // namespace

int write_cache_file(const std::string& path, CacheKind kind) {
  Store store =
      used_store(kind == CacheKind::Simple ? generate_simple_objects(kCorpusTasks) : corpus().objects, path);
  Status saved = save_cache(store);
  if (!saved.ok()) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), core_error_message(saved.error()).c_str());
    return 1;
  }
  print_figure(figure(kind, "file_mib"), static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0));
  return 0;
}

int measure_cache_load(const std::string& path, CacheKind kind) {
  const double cpu_start = cpu_seconds();
  const auto start = std::chrono::steady_clock::now();
  Store store = open_store(path);
  const double load_seconds = seconds_since(start);
  std::string json = snapshot_json_of_store(store);
  const double total_seconds = seconds_since(start);
  const double total_cpu = cpu_seconds() - cpu_start;
  if (!loaded_whole(store, path)) return 1;
  print_figure(figure(kind, "load.ms"), load_seconds * 1000);
  print_figure(figure(kind, "load_json.ms"), total_seconds * 1000);
  print_figure(figure(kind, "load_json.cpu_ms"), total_cpu * 1000);
  print_figure(figure(kind, "load_json.rss_mib"), peak_rss_mib());
  print_figure(figure(kind, "snapshot_json_mib"), static_cast<double>(json.size()) / (1024.0 * 1024.0));
  return 0;
}

int measure_cache_serialize(const std::string& path, CacheKind kind) {
  Store store = open_store(path);
  if (!loaded_whole(store, path)) return 1;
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
  print_figure(figure(kind, "serialize.ms"), seconds * 1000);
  print_figure(figure(kind, "serialize.cpu_ms"), cpu * 1000);
  print_figure(figure(kind, "serialize.rss_mib"), peak_rss_mib());
  return 0;
}

}  // namespace quorvel::bench
