// A value that can be reached only while its mutex is held.
#pragma once

#include <mutex>
#include <utility>

namespace quorvel {

template <class T>
class Guarded {
 public:
  // Access to the value for as long as it lives; the mutex is released when it goes.
  class Locked {
   public:
    Locked(std::mutex& mutex, T& value) : lock_(mutex), value_(&value) {}
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

   private:
    std::unique_lock<std::mutex> lock_;
    T* value_;
  };

  Guarded() = default;
  template <class... Args>
  explicit Guarded(std::in_place_t, Args&&... args) : value_(std::forward<Args>(args)...) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Waits for the mutex. Not reentrant: a thread that holds it must not ask again.
  Locked lock() { return Locked(mutex_, value_); }

  // A copy of the value, taken under the mutex.
  T copy() {
    std::lock_guard hold(mutex_);
    return value_;
  }

 private:
  std::mutex mutex_;
  T value_{};
};

}  // namespace quorvel
