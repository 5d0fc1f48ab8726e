// A boolean that is set once and wakes everyone waiting for it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quorvel {

class WatchFlag {
 public:
  explicit WatchFlag(bool initially_set = false) : set_(initially_set) {}

  void set() {
    {
      std::lock_guard lock(mutex_);
      set_ = true;
    }
    changed_.notify_all();
  }

  bool is_set() const {
    std::lock_guard lock(mutex_);
    return set_;
  }

  // Waits until the flag is set or `timeout` passes; true when it is set.
  bool wait_for(std::chrono::steady_clock::duration timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return set_; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool set_;
};

}  // namespace quorvel
