// Whole-process measurements, one per run so that each peak memory figure is its own:
//   quorvel-bench-run idle                       the process with nothing done (baseline memory)
//   quorvel-bench-run touch                      first writes to 64 MiB of fresh memory (this machine's
//                                                page-fault cost, which a fresh process pays for its data)
//   quorvel-bench-run cache-write FILE KIND [N]      writes the cache file of a used store of N tasks
//   quorvel-bench-run cache-load FILE KIND [N]       open_store of it, then the snapshot JSON, and the
//                                                    memory the loaded store keeps per task
//   quorvel-bench-run cache-serialize FILE KIND [N]  open_store of it, then serialize_cache
//     (KIND: realistic, the generated objects, or simple, the test server's kind of objects;
//      N: the number of tasks, 10,000 unless given)
//   quorvel-bench-run bodies DIR                 writes the request bodies the core sends, for curl
//   quorvel-bench-run core-sync SERVER_ENV       the core's synchronisation requests, first and no-change
// Figures go to standard output as "key<TAB>value" lines. This executable links the core alone; the
// program's synchronisation run is measured by quorvel-bench-app (app_main.cpp).
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "cache_measure.hpp"
#include "corpus.hpp"
#include "dav/request_bodies.hpp"
#include "platform/memory.hpp"
#include "process_stats.hpp"
#include "sync_measure.hpp"

namespace {

using namespace quorvel::bench;

int usage() {
  std::fprintf(
      stderr,
      "usage: quorvel-bench-run idle | touch | cache-write|cache-load|cache-serialize FILE realistic|simple [N]\n"
      "       | bodies DIR | core-sync SERVER_ENV\n");
  return 2;
}

bool write_file(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(out);
}

int write_bodies(const std::string& dir) {
  const bool ok = write_file(dir + "/collection-query.xml", tasks_core::kCollectionQuery) &&
                  write_file(dir + "/entity-tag-query.xml", tasks_core::kEntityTagQuery) &&
                  write_file(dir + "/full-query.xml", tasks_core::kFullQuery) &&
                  write_file(dir + "/etag-propfind.xml",
                             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:getetag/></d:prop></d:propfind>");
  if (!ok) std::fprintf(stderr, "cannot write the bodies into %s\n", dir.c_str());
  return ok ? 0 : 1;
}

int touch_fresh_memory() {
  constexpr std::size_t kBytes = std::size_t{64} << 20;
  const auto start = std::chrono::steady_clock::now();
  auto* memory = static_cast<volatile char*>(std::malloc(kBytes));
  if (memory == nullptr) return 1;
  for (std::size_t i = 0; i < kBytes; i += 4096) memory[i] = 1;
  print_figure("machine.touch_64mib.ms", seconds_since(start) * 1000);
  std::free(const_cast<char*>(memory));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // As the program sets its allocator up.
  tasks_core::platform::tune_allocator();
  if (argc < 2) return usage();
  const std::string_view mode = argv[1];
  if (mode == "idle" && argc == 2) {
    print_figure("idle.rss_mib", peak_rss_mib());
    return 0;
  }
  if ((mode == "cache-write" || mode == "cache-load" || mode == "cache-serialize") && (argc == 4 || argc == 5)) {
    const std::string_view kind_name = argv[3];
    if (kind_name != "realistic" && kind_name != "simple") return usage();
    const CacheKind kind = kind_name == "simple" ? CacheKind::Simple : CacheKind::Realistic;
    std::size_t count = kCorpusTasks;
    if (argc == 5) {
      const std::string_view text = argv[4];
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
      if (error != std::errc() || end != text.data() + text.size() || count == 0) return usage();
    }
    if (mode == "cache-write") return write_cache_file(argv[2], kind, count);
    if (mode == "cache-load") return measure_cache_load(argv[2], kind, count);
    return measure_cache_serialize(argv[2], kind, count);
  }
  if (mode == "touch" && argc == 2) return touch_fresh_memory();
  if (mode == "bodies" && argc == 3) return write_bodies(argv[2]);
  if (mode == "core-sync" && argc == 3) {
    ServerDetails server;
    if (!read_server_details(argv[2], server)) return 1;
    return measure_core_requests(server);
  }
  return usage();
}
