// The cache file and the snapshot at 10,000 tasks: open_store, serialize_cache, snapshot JSON.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench_store.hpp"
#include "store/cache_file.hpp"
#include "store/snapshot.hpp"

namespace quorvel::bench {
namespace {

using namespace tasks_core;

// A cache file of the used store in a folder of its own, removed when the benchmark ends.
class CacheFile {
 public:
  CacheFile() {
    dir_ = std::filesystem::temp_directory_path() / ("quorvel-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    path_ = dir_ / std::string(kCacheFileName);
    Store store = used_store(corpus().objects, path_.string());
    ok_ = save_cache(store).ok();
  }
  ~CacheFile() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  CacheFile(const CacheFile&) = delete;
  CacheFile& operator=(const CacheFile&) = delete;

  bool ok() const { return ok_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path path_;
  bool ok_ = false;
};

void open_cache(benchmark::State& state) {
  CacheFile file;
  if (!file.ok()) return state.SkipWithError("the cache file could not be written");
  const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(file.path()));
  for (auto _ : state) {
    Store store = open_store(file.path());
    if (store.tasks.size() != kCorpusTasks) return state.SkipWithError("the cache did not load whole");
    benchmark::DoNotOptimize(store.tasks.size());
    // A program loads its store once and keeps it: tearing it down is not part of the load.
    state.PauseTiming();
    store = Store();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

void serialize(benchmark::State& state) {
  Store store = used_store(corpus().objects, "/nonexistent/never-written.json");
  std::int64_t bytes = 0;
  for (auto _ : state) {
    store.dirty = true;
    auto taken = serialize_cache(store);
    if (!taken) return state.SkipWithError("nothing was serialized");
    bytes = static_cast<std::int64_t>(taken->bytes.size());
    benchmark::DoNotOptimize(taken->bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

void snapshot_json(benchmark::State& state) {
  Store store = used_store(corpus().objects, "/nonexistent/never-written.json");
  std::int64_t bytes = 0;
  for (auto _ : state) {
    std::string json = snapshot_to_json(snapshot_of_store(store));
    bytes = static_cast<std::int64_t>(json.size());
    benchmark::DoNotOptimize(json.data());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

// The text the program sends: written from the store, no copy of its tasks.
void snapshot_json_from_store(benchmark::State& state) {
  Store store = used_store(corpus().objects, "/nonexistent/never-written.json");
  std::int64_t bytes = 0;
  for (auto _ : state) {
    std::string json = snapshot_json_of_store(store);
    bytes = static_cast<std::int64_t>(json.size());
    benchmark::DoNotOptimize(json.data());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

}  // namespace

void register_cache_benchmarks() {
  benchmark::RegisterBenchmark("cache/open_store", open_cache)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("cache/serialize_cache", serialize)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("cache/snapshot_json", snapshot_json)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("cache/snapshot_json_of_store", snapshot_json_from_store)->Unit(benchmark::kMillisecond);
}

}  // namespace quorvel::bench
