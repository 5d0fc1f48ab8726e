// Stand-in for the cache file module until it lands: serialise a changed store, mark it unsaved again.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "store/store.hpp"

namespace tasks_core {

struct CacheBytes {
  std::filesystem::path path;
  std::string bytes;
};

inline std::optional<CacheBytes> serialize_cache(Store& store) {
  if (!store.dirty || !store.path) return std::nullopt;
  store.dirty = false;
  std::string bytes = "{\"entries\":" + std::to_string(store.entries.size()) + "}";
  return CacheBytes{*store.path, std::move(bytes)};
}

inline void mark_cache_write_failed(Store& store) { store.dirty = true; }

}  // namespace tasks_core
