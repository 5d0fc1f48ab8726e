// The cache file tasks-cache.json: building the store from it at start-up, and saving a changed store into it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "store/store.hpp"

namespace tasks_core {

inline constexpr std::string_view kCacheFileName = "tasks-cache.json";
// No cache file comes near this: it is the store's whole content, which the program keeps in memory
// as well. A larger file, like a device or a FIFO in its place, is not read at all.
inline constexpr std::size_t kCacheFileMaxBytes = std::size_t{1} << 30;

// The bytes of one save and where they go.
struct CacheBytes {
  std::filesystem::path path;
  std::string bytes;
};

// The store kept in the file at `path` (which every later save writes). Never fails:
// - no file: an empty store, nothing logged;
// - a file that cannot be read (no access, a folder, a link at its name, a FIFO or a device, a file
//   of more than kCacheFileMaxBytes, an I/O error: read_large_file): an empty store, logged, and
//   the file is kept from every save of this run (Store.cache_write_refused);
// - a file that does not parse: logged as "cache {path} is unreadable ({reason}); starting fresh",
//   moved aside to a name of its own, "tasks-cache.<UTC time>.corrupt.json" (see keep_beside: an
//   earlier copy, which may hold changes never sent, is never replaced), and an empty store; when
//   the move fails, the file is kept from every save of this run as well.
// In the last two cases Store.open_notice tells the user what happened and where the file is.
// Revision, version counter and undo token start afresh; the store is clean.
Store open_store(const std::filesystem::path& path);

// Takes the bytes of a save when the store has changes and a path: clears the dirty flag and drops
// the history of tasks without an entry (in the store itself). Nothing, and no change, for a clean
// store, a store without a path, or one whose file is kept from saves.
std::optional<CacheBytes> serialize_cache(Store& store);

// Whether a save has anything to take: the store has changes and a path, and its file is not kept
// from saves.
bool cache_save_due(const Store& store);

// Drops the history of every key without an entry (the file never holds such a history).
void drop_stray_history(Store& store);

// A write of bytes taken by serialize_cache failed: marks the store dirty again so that the next
// save writes its data even when nothing changes meanwhile.
void mark_cache_write_failed(Store& store);

// serialize_cache and write_atomic in one step. A failed write answers the CoreError::Storage of
// write_atomic and leaves the store dirty. A store whose file is kept from saves answers
// CoreError::Storage (with the reason) while it has changes, without touching the disk.
Status save_cache(Store& store);

}  // namespace tasks_core
