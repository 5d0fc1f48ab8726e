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

#include "bridge/event_chunks.hpp"
#include "bridge/page_json.hpp"
#include "glib_main_thread.hpp"
#include "process_stats.hpp"
#include "store/cache_file.hpp"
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
// (bridge.cpp, event_delivery.cpp): the text made ASCII and cut into chunks, each chunk's text
// held in a GLib buffer, and the arguments of each chunk's call taking it as it is.
void build_deliver_arguments(const std::string& payload) {
  const std::optional<std::string> ascii = quorvel::ascii_json(payload);
  const std::string& text = ascii ? *ascii : payload;
  std::optional<quorvel::EventChunks> chunks = quorvel::cut_event_payload(text);
  if (!chunks) {
    build_arguments(text);
    return;
  }
  std::vector<std::string> texts;
  texts.push_back(std::move(chunks->head));
  for (std::string& array : chunks->arrays) texts.push_back(std::move(array));
  for (std::string& chunk : texts) {
    auto* held = new std::string(std::move(chunk));
    GBytes* bytes = g_bytes_new_with_free_func(
        held->c_str(), held->size() + 1, [](gpointer data) { delete static_cast<std::string*>(data); }, held);
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert_value(&arguments, "event", g_variant_new_string("snapshot"));
    g_variant_dict_insert_value(&arguments, "key", g_variant_new_string(chunks->key.c_str()));
    g_variant_dict_insert_value(&arguments, "text", g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes, FALSE));
    g_bytes_unref(bytes);
    GVariant* built = g_variant_ref_sink(g_variant_dict_end(&arguments));
    g_variant_unref(built);
  }
}

std::string chunks_path(const std::string& snapshot_out) {
  const std::string_view json = ".json";
  const bool suffixed = snapshot_out.size() > json.size() && snapshot_out.ends_with(json);
  return (suffixed ? snapshot_out.substr(0, snapshot_out.size() - json.size()) : snapshot_out) + "-chunks.json";
}

// The chunks the page is handed for the snapshot: a JSON array of the key, the head and each
// array's text, in order (an array of the snapshot's text alone when it travels whole).
bool write_chunks(const std::string& snapshot, const std::string& path) {
  const std::optional<std::string> ascii = quorvel::ascii_json(snapshot);
  const std::string& text = ascii ? *ascii : snapshot;
  const std::optional<quorvel::EventChunks> chunks = quorvel::cut_event_payload(text);
  nlohmann::json out = nlohmann::json::array();
  if (chunks) {
    out.push_back(chunks->key);
    out.push_back(chunks->head);
    for (const std::string& array : chunks->arrays) out.push_back(array);
  } else {
    out.push_back(text);
  }
  std::ofstream file(path, std::ios::binary);
  file << out.dump();
  return static_cast<bool>(file);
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
  return 0;
}

}  // namespace quorvel::bench
