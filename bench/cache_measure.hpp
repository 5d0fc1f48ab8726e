// Whole-process measurements of the cache file: writing one, loading it with the snapshot JSON, serializing it.
#pragma once

#include <cstddef>
#include <string>

namespace quorvel::bench {

// What the tasks of a cache file are like: the generated realistic objects (figures named
// "cache.*"), or the simple ones ("cache.simple.*").
enum class CacheKind { Realistic, Simple };

// The figures of a cache of `count` tasks are named "cache.", "cache.simple." for the corpus's
// 10,000 tasks, and "cache.n{count}.", "cache.simple.n{count}." for any other count.

// Writes the cache file of a used store of `count` tasks to `path`; prints {prefix}.file_mib.
int write_cache_file(const std::string& path, CacheKind kind, std::size_t count);

// open_store of `path`, then snapshot_json_of_store, timed as one; prints {prefix}.load.ms,
// .load_json.ms (wall), .load_json.cpu_ms, .load_json.rss_mib and .snapshot_json_mib; then what
// the loaded store keeps (its snapshot text included, the sent text freed) over the process before
// the load, divided by the tasks: .heap_per_task_kib (bytes the allocator hands out) and
// .rss_per_task_kib (resident memory).
int measure_cache_load(const std::string& path, CacheKind kind, std::size_t count);

// open_store of `path`, then serialize_cache of the whole store; prints {prefix}.serialize.ms
// (wall), .serialize.cpu_ms and .serialize.rss_mib.
int measure_cache_serialize(const std::string& path, CacheKind kind, std::size_t count);

}  // namespace quorvel::bench
