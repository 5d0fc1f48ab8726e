// Whole-process measurements of the cache file: writing one, loading it with the snapshot JSON, serializing it.
#pragma once

#include <string>

namespace quorvel::bench {

// What the 10,000 tasks of a cache file are like: the generated realistic objects (figures named
// "cache.*"), or the simple ones ("cache.simple.*").
enum class CacheKind { Realistic, Simple };

// Writes the cache file of a used 10,000-task store to `path`; prints {prefix}.file_mib.
int write_cache_file(const std::string& path, CacheKind kind);

// open_store of `path`, then snapshot_of_store and snapshot_to_json, timed as one; prints
// {prefix}.load.ms, .load_json.ms (wall), .load_json.cpu_ms, .load_json.rss_mib and
// .snapshot_json_mib.
int measure_cache_load(const std::string& path, CacheKind kind);

// open_store of `path`, then serialize_cache of the whole store; prints {prefix}.serialize.ms
// (wall), .serialize.cpu_ms and .serialize.rss_mib.
int measure_cache_serialize(const std::string& path, CacheKind kind);

}  // namespace quorvel::bench
