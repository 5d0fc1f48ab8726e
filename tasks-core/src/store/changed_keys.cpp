#include "store/changed_keys.hpp"

#include <atomic>

namespace tasks_core {

namespace {

std::uint64_t new_stamp() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

ChangedKeys::ChangedKeys() noexcept : stamp_(new_stamp()) {}

ChangedKeys& ChangedKeys::operator=(const ChangedKeys&) noexcept {
  add_all();
  stamp_ = new_stamp();
  return *this;
}

ChangedKeys& ChangedKeys::operator=(ChangedKeys&&) noexcept {
  add_all();
  stamp_ = new_stamp();
  return *this;
}

void ChangedKeys::add(const std::string& key) noexcept {
  if (all_) return;
  try {
    keys_.insert(key);
  } catch (...) {
    add_all();
  }
}

void ChangedKeys::add_all() noexcept {
  all_ = true;
  events_ = true;
  keys_.clear();
}

void ChangedKeys::taken() noexcept {
  all_ = false;
  events_ = false;
  keys_.clear();
}

}  // namespace tasks_core
