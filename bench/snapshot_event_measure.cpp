#include "snapshot_event_measure.hpp"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/page_json.hpp"
#include "glib_main_thread.hpp"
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
  return values[values.size() / 2];
}

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// One deliver call's arguments as a GVariant dictionary holding the text as a string (copied and
// checked as UTF-8 by GLib).
void build_arguments(const std::string& text) {
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert_value(&arguments, "event", g_variant_new_string("snapshot"));
  g_variant_dict_insert_value(&arguments, "payload", g_variant_new_string(text.c_str()));
  GVariant* built = g_variant_ref_sink(g_variant_dict_end(&arguments));
  g_variant_unref(built);
}

// What the window's event path does with a payload on the main thread before WebKit takes it
// (bridge.cpp, event_delivery.cpp): the text made ASCII and taken as the deliver call's argument.
void build_deliver_arguments(const std::string& payload) {
  const std::optional<std::string> ascii = quorvel::ascii_json(payload);
  build_arguments(ascii ? *ascii : payload);
}

std::string chunks_path(const std::string& snapshot_out) {
  const std::string_view json = ".json";
  const bool suffixed = snapshot_out.size() > json.size() && snapshot_out.ends_with(json);
  return (suffixed ? snapshot_out.substr(0, snapshot_out.size() - json.size()) : snapshot_out) + "-chunks.json";
}

// What the page is handed for the snapshot, in the form the page's half reads: a JSON array of
// the snapshot's text alone (it travels whole, read through the app scheme).
bool write_chunks(const std::string& snapshot, const std::string& path) {
  const std::optional<std::string> ascii = quorvel::ascii_json(snapshot);
  nlohmann::json out = nlohmann::json::array();
  out.push_back(ascii ? *ascii : snapshot);
  std::ofstream file(path, std::ios::binary);
  file << out.dump();
  return static_cast<bool>(file);
}

// What the pages are told of one edit instead of the whole store: each round retitles one task and
// writes the changes since the revision before it (changes_event.json_ms, changes_event.kib).
int measure_one_edit(tasks_core::Store& store, int repeat) {
  std::vector<std::string> ids;
  for (const auto& [key, record] : store.tasks.records()) {
    ids.push_back(tasks_core::TaskMap::id_of(key, record));
    if (ids.size() == static_cast<std::size_t>(repeat)) break;
  }
  std::vector<double> json_ms;
  std::size_t size = 0;
  for (int i = 0; i < repeat; ++i) {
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
    size = text.size();
  }
  print_figure("changes_event.json_ms", median(json_ms));
  print_figure("changes_event.kib", static_cast<double>(size) / 1024.0);
  return 0;
}

}  // namespace

int measure_snapshot_event(const std::string& cache_path, const std::string& snapshot_out, int repeat) {
  tasks_core::Store store = tasks_core::open_store(cache_path);
  if (store.tasks.empty()) {
    std::fprintf(stderr, "%s holds no tasks\n", cache_path.c_str());
    return 1;
  }
  {
    const std::string text = tasks_core::snapshot_json_of_store(store);
    std::ofstream out(snapshot_out, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", snapshot_out.c_str());
      return 1;
    }
    print_figure("snapshot_event.mib", static_cast<double>(text.size()) / (1024.0 * 1024.0));
    const std::string chunks_out = chunks_path(snapshot_out);
    if (!write_chunks(text, chunks_out)) {
      std::fprintf(stderr, "cannot write %s\n", chunks_out.c_str());
      return 1;
    }
  }

  GMainContext* context = g_main_context_default();
  GlibMainThread main_thread(context);
  std::vector<double> json_ms;
  std::vector<double> handoff_ms;
  for (int i = 0; i < repeat; ++i) {
    std::promise<Clock::time_point> delivered;
    auto arrived = delivered.get_future();
    Clock::time_point emitted;
    // A worker writes the snapshot and emits it, as a command's or a synchronisation's task does.
    std::thread worker([&] {
      const auto start = Clock::now();
      std::string text = tasks_core::snapshot_json_of_store(store);
      emitted = Clock::now();
      json_ms.push_back(ms_between(start, emitted));
      // The bridge's sink copies the payload into its posted task.
      (void)main_thread.post([payload = std::string(text), &delivered] {
        build_deliver_arguments(payload);
        delivered.set_value(Clock::now());
      });
    });
    while (arrived.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
      g_main_context_iteration(context, TRUE);
    worker.join();
    handoff_ms.push_back(ms_between(emitted, arrived.get()));
  }
  main_thread.close();
  print_figure("snapshot_event.json_ms", median(json_ms));
  print_figure("snapshot_event.handoff_ms", median(handoff_ms));
  return measure_one_edit(store, repeat);
}

}  // namespace quorvel::bench
