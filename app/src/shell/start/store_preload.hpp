// Reads the cache file on a thread of its own while the windows are being built, for setup to take.
#pragma once

#include <filesystem>
#include <future>

#include "store/store.hpp"

namespace quorvel {

// The store is the largest thing a start reads. Its reading (open_store) does not need the main
// loop, so it runs beside the building of the windows and their web views instead of after them,
// and the loop is free sooner for the pages' first loads.
class StorePreload {
 public:
  // Starts reading `file` on a new thread; when no thread can be started, nothing is read ahead.
  explicit StorePreload(std::filesystem::path file);
  StorePreload(const StorePreload&) = delete;
  StorePreload& operator=(const StorePreload&) = delete;
  // Waits for a reading still under way, so that no thread outlives its store.
  ~StorePreload();

  // The store of `file`: the one read ahead when it is that file and not taken yet, else read now
  // (open_store), exactly as without a preload.
  tasks_core::Store take(const std::filesystem::path& file);

 private:
  std::filesystem::path file_;
  std::future<tasks_core::Store> store_;
};

}  // namespace quorvel
