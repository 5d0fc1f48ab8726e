#include "store/cache_copy.hpp"

#include <exception>

#include "base/log.hpp"
#include "store/cache_format.hpp"

namespace tasks_core {

// Each key's entry and history are copied whole. While the copy catches up, the walk goes over the
// store's buckets in order: a key in a bucket already walked that changes afterwards (and a key
// added there) is marked changed, and the step that ends the update takes it again. A rehash moves
// keys between buckets, so the walk then starts over.

void CacheCopy::copy_key(const Store& store, const std::string& key) {
  auto entry = store.entries.find(key);
  if (entry == store.entries.end()) {
    data_.entries.erase(key);
    data_.history.erase(key);
    return;
  }
  data_.entries.insert_or_assign(key, entry->second);
  auto versions = store.history.find(key);
  if (versions == store.history.end()) {
    data_.history.erase(key);
  } else {
    data_.history.insert_or_assign(key, versions->second);
  }
}

void CacheCopy::start_filling(Store& store) {
  follows_ = store.cache_changes.stamp();
  store.cache_changes.taken();
  filling_ = true;
  next_bucket_ = 0;
  buckets_ = store.entries.bucket_count();
  data_.entries.clear();
  data_.history.clear();
  data_.events = store.events;
}

void CacheCopy::fill_part(const Store& store) {
  if (store.entries.bucket_count() != buckets_) {
    next_bucket_ = 0;
    buckets_ = store.entries.bucket_count();
    data_.entries.clear();
    data_.history.clear();
    return;
  }
  std::size_t copied = 0;
  for (; next_bucket_ < buckets_ && copied < kEntriesPerStep; ++next_bucket_) {
    for (auto it = store.entries.begin(next_bucket_); it != store.entries.end(next_bucket_); ++it, ++copied) {
      data_.entries.insert_or_assign(it->first, it->second);
      auto versions = store.history.find(it->first);
      if (versions != store.history.end()) data_.history.insert_or_assign(it->first, versions->second);
    }
  }
  if (next_bucket_ == buckets_) filling_ = false;
}

bool CacheCopy::take_changes(Store& store) {
  ChangedKeys& changes = store.cache_changes;
  for (std::size_t copied = 0; !changes.keys().empty(); ++copied) {
    if (copied == kEntriesPerStep) return false;
    const std::string& key = *changes.keys().begin();
    if (store.entries.count(key) == 0) store.history.erase(key);
    copy_key(store, key);
    changes.taken_first();
  }
  if (changes.events()) data_.events = store.events;
  data_.path = store.path;
  data_.account = store.account;
  data_.lists = store.lists;
  data_.last_sync = store.last_sync;
  data_.conflicts = store.conflicts;
  changes.taken();
  return true;
}

CopyStep CacheCopy::update_step(Store& store) {
  if (!cache_save_due(store)) return CopyStep::Nothing;
  try {
    if (follows_ != store.cache_changes.stamp() || store.cache_changes.all()) {
      start_filling(store);
      return CopyStep::Again;
    }
    if (filling_) {
      fill_part(store);
      return CopyStep::Again;
    }
    if (!take_changes(store)) return CopyStep::Again;
    store.dirty = false;
    return CopyStep::Ready;
  } catch (const std::exception& e) {
    log_error(log_target::store, "failed to copy the store for a save: {}", e.what());
    store.dirty = true;
    follows_ = 0;
    filling_ = false;
    data_ = Store();
    return CopyStep::Nothing;
  }
}

bool CacheCopy::update(Store& store) {
  for (;;) {
    const CopyStep step = update_step(store);
    if (step != CopyStep::Again) return step == CopyStep::Ready;
  }
}

CacheBytes CacheCopy::bytes() const {
  return CacheBytes{data_.path.value_or(std::filesystem::path()), cache_text_of_store(data_)};
}

}  // namespace tasks_core
