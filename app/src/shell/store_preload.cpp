#include "shell/store_preload.hpp"

#include <system_error>
#include <utility>

#include "store/cache_file.hpp"

namespace quorvel {

StorePreload::StorePreload(std::filesystem::path cache_file) : path_(std::move(cache_file)) {
  try {
    store_ = std::async(std::launch::async, [path = path_] { return tasks_core::open_store(path); });
  } catch (const std::system_error&) {
    // No thread: the file is read when taken.
  }
}

// A read still running when nobody took it is waited for, here.
StorePreload::~StorePreload() = default;

tasks_core::Store StorePreload::take(const std::filesystem::path& cache_file) {
  if (store_.valid() && cache_file == path_) return store_.get();
  return tasks_core::open_store(cache_file);
}

}  // namespace quorvel
