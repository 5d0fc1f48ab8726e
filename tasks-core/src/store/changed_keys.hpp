// What changed in a store since its cache copy last took it: the keys of the entries and histories, and the cached events.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

namespace tasks_core {

// Kept by the store for its cache copy (cache_copy.hpp), which then copies only what changed
// instead of every task. Starts as "everything changed", and becomes that again when the store is
// copied, moved into or emptied wholesale: each such store gets a new stamp, so that a cache copy
// taken of another store (or of this one before) is never brought up to date with these keys.
class ChangedKeys {
 public:
  ChangedKeys() noexcept;
  ChangedKeys(const ChangedKeys&) noexcept : ChangedKeys() {}
  ChangedKeys(ChangedKeys&&) noexcept : ChangedKeys() {}
  ChangedKeys& operator=(const ChangedKeys&) noexcept;
  ChangedKeys& operator=(ChangedKeys&&) noexcept;

  // The entry or the history of the key changed. Never throws: without memory for the key, the
  // whole store counts as changed.
  void add(const std::string& key) noexcept;
  // The cached events changed.
  void add_events() noexcept { events_ = true; }
  // Everything changed (a store filled or emptied at once).
  void add_all() noexcept;

  bool all() const { return all_; }
  bool events() const { return all_ || events_; }
  const std::unordered_set<std::string>& keys() const { return keys_; }
  std::uint64_t stamp() const { return stamp_; }

  // A cache copy took the key that keys() lists first.
  void taken_first() noexcept { keys_.erase(keys_.begin()); }
  // A cache copy took everything up to now.
  void taken() noexcept;

 private:
  std::unordered_set<std::string> keys_;
  std::uint64_t stamp_;
  bool all_ = true;
  bool events_ = true;
};

}  // namespace tasks_core
