// The cache file read on a thread of its own from the program's first moments, so that the store's parse overlaps the start of the web engine.
#pragma once

#include <filesystem>
#include <future>

#include "store/store.hpp"

namespace quorvel {

class StorePreload {
 public:
  // Starts reading the file (as open_store does) at once; when no thread can start, it is read
  // when taken instead.
  explicit StorePreload(std::filesystem::path cache_file);
  ~StorePreload();
  StorePreload(const StorePreload&) = delete;
  StorePreload& operator=(const StorePreload&) = delete;

  // The store of the file, waiting for the read. Another path, or a second take, reads that file
  // here.
  tasks_core::Store take(const std::filesystem::path& cache_file);

 private:
  std::filesystem::path path_;
  std::future<tasks_core::Store> store_;
};

}  // namespace quorvel
