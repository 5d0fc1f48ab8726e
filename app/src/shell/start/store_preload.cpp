/*
 * Reads the cache file on a background thread from construction. take either consumes that result
 * or calls open_store itself.
 */
#include "shell/start/store_preload.hpp"

#include <system_error>
#include <utility>

#include "store/cache_file.hpp"

namespace quorvel {

StorePreload::StorePreload(std::filesystem::path file) : file_(std::move(file)) {
  try {
    store_ = std::async(std::launch::async, [file = file_] { return tasks_core::open_store(file); });
  } catch (const std::system_error&) {
    // No thread: setup reads the file itself.
  }
}

StorePreload::~StorePreload() {
  if (store_.valid()) store_.wait();
}

tasks_core::Store StorePreload::take(const std::filesystem::path& file) {
  if (store_.valid()) {
    tasks_core::Store store = store_.get();
    // The future is consumed even for another path, so any later take reads the file anew.
    if (file == file_) return store;
  }
  return tasks_core::open_store(file);
}

}  // namespace quorvel
