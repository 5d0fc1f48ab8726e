// The shown notifications the program keeps a reference to, so that their action callbacks stay alive: numbered, at most 64, oldest first.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel {

// How a notification server says a notification was closed: 1 expired, 2 dismissed by the user,
// 3 closed by a CloseNotification call, 4 undefined or reserved.
inline constexpr int kClosedExpired = 1;

class KeptToasts {
 public:
  static constexpr std::size_t kLimit = 64;

  // The next toast number: 1 for the first toast of the process' list, then counting up.
  std::uint64_t next_number() { return counter_.fetch_add(1) + 1; }

  // Keeps a shown notification (the handle holds the reference); the oldest go beyond 64 entries.
  void add(std::uint64_t number, std::shared_ptr<void> handle) {
    std::vector<std::shared_ptr<void>> dropped;  // released outside the lock
    std::lock_guard lock(mutex_);
    entries_.emplace_back(number, std::move(handle));
    while (entries_.size() > kLimit) {
      dropped.push_back(std::move(entries_.front().second));
      entries_.pop_front();
    }
  }

  // Lets the notification of the number go (after its activation was handled).
  void remove(std::uint64_t number) {
    std::shared_ptr<void> dropped;
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first == number) {
        dropped = std::move(it->second);
        entries_.erase(it);
        return;
      }
    }
  }

  // The notification was closed for `reason` (none when it could not be read): an expired one is
  // kept, since a server may still report its actions; any other goes.
  void closed(std::uint64_t number, std::optional<int> reason) {
    if (reason != kClosedExpired) remove(number);
  }

  // Lets every notification go.
  void clear() {
    std::deque<std::pair<std::uint64_t, std::shared_ptr<void>>> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(entries_);
  }

  std::vector<std::uint64_t> numbers() const {
    std::lock_guard lock(mutex_);
    std::vector<std::uint64_t> out;
    for (const auto& entry : entries_) out.push_back(entry.first);
    return out;
  }

 private:
  std::atomic<std::uint64_t> counter_{0};
  mutable std::mutex mutex_;
  std::deque<std::pair<std::uint64_t, std::shared_ptr<void>>> entries_;
};

}  // namespace quorvel
