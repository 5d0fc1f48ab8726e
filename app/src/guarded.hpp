// A value that can be reached only while its mutex is held.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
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
  Locked lock() {
    struct Waiting {
      std::atomic<int>& count;
      explicit Waiting(std::atomic<int>& c) : count(c) { count.fetch_add(1, std::memory_order_relaxed); }
      ~Waiting() { count.fetch_sub(1, std::memory_order_relaxed); }
    } waiting(waiting_);
    return Locked(mutex_, value_);
  }

  // How many threads are in lock() and do not hold the mutex yet; may change at once. A holder
  // that lets the mutex go between parts of a long task waits for them before it asks again.
  int waiting() const { return waiting_.load(std::memory_order_relaxed); }

  // For a holder that lets the mutex go between the parts of a long task, before it asks again:
  // the threads that waited for the mutex meanwhile take it first. Looks every 50 microseconds
  // whether any still wait, at most 5 milliseconds in all.
  void let_waiting_go_first() const {
    constexpr auto kPause = std::chrono::microseconds(50);
    constexpr auto kMostWait = std::chrono::milliseconds(5);
    const auto give_up = std::chrono::steady_clock::now() + kMostWait;
    while (waiting() > 0 && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(kPause);
  }

  // A copy of the value, taken under the mutex.
  T copy() {
    std::lock_guard hold(mutex_);
    return value_;
  }

 private:
  std::mutex mutex_;
  std::atomic<int> waiting_{0};
  T value_{};
};

}  // namespace quorvel
