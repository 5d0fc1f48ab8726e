// Edits through the store at 10,000 tasks: one edit_task each, the revision raised with it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_store.hpp"
#include "store/local_ops.hpp"

namespace quorvel::bench {
namespace {

using namespace tasks_core;

// The edits a user makes most, taken in turn.
std::vector<TaskPatch> edit_mix() {
  std::vector<TaskPatch> patches(6);
  patches[0].summary = "Renamed: Überprüfung der Angebote";
  patches[1].priority = 3;
  patches[2].description = Patch<std::string>::set(
      "New notes for this task, long enough to need folding when written: "
      "Bitte bis Freitag erledigen, danach an das Team schicken.");
  patches[3].categories = std::vector<std::string>{"Work", "Café", "urgent"};
  patches[4].status = TaskStatus::Completed;  // repeating tasks move on to their next occurrence
  patches[5].due = Patch<std::string>::set("2026-04-15");
  return patches;
}

void store_edit(benchmark::State& state) {
  std::vector<std::string> hrefs;
  Store store = filled_store(corpus().objects, &hrefs);
  const std::vector<TaskPatch> patches = edit_mix();
  std::size_t i = 0;
  for (auto _ : state) {
    const std::uint64_t before = store.revision;
    auto edited = edit_task(store, hrefs[i % hrefs.size()], patches[i % patches.size()]);
    if (!edited.ok() || store.revision != before + 1) {
      state.SkipWithError("an edit failed");
      return;
    }
    benchmark::DoNotOptimize(store.revision);
    ++i;
  }
  state.counters["tasks"] = static_cast<double>(store.tasks.size());
}

}  // namespace

void register_store_benchmarks() {
  benchmark::RegisterBenchmark("store/edit", store_edit)->Unit(benchmark::kMicrosecond);
}

}  // namespace quorvel::bench
