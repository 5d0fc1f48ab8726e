// Whole-process measurements of the cache file: writing one, loading it with the snapshot JSON, serializing it.
#pragma once

#include <string>

namespace quorvel::bench {

// Writes the cache file of the used 10,000-task store to `path`; prints cache.file_mib.
int write_cache_file(const std::string& path);

// open_store of `path`, then snapshot_of_store and snapshot_to_json, timed as one; prints
// cache.load.ms, cache.load_json.ms (wall), cache.load_json.cpu_ms and cache.load_json.rss_mib.
int measure_cache_load(const std::string& path);

// open_store of `path`, then serialize_cache of the whole store; prints cache.serialize.ms (wall),
// cache.serialize.cpu_ms and cache.serialize.rss_mib.
int measure_cache_serialize(const std::string& path);

}  // namespace quorvel::bench
