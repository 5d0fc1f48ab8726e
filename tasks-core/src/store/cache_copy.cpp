#include "store/cache_copy.hpp"

#include <exception>

#include "base/log.hpp"
#include "store/cache_format.hpp"

namespace tasks_core {

// Each key's entry and history are kept as the file's texts of them, written when the key is taken:
// a save writes the file from those texts, so an entry that did not change is not written again. While the copy catches up, the walk goes over the
// store's buckets in order: a key in a bucket already walked that changes afterwards (and a key
// added there) is marked changed, and the step that ends the update takes it again. A rehash moves
// keys between buckets, so the walk then starts over.

void CacheCopy::copy_key(const Store& store, const std::string& key) {
  auto entry = store.entries.find(key);
  if (entry == store.entries.end()) {
    kept_.erase(key);
    return;
  }
  auto versions = store.history.find(key);
  kept_.insert_or_assign(key,
                         entry_texts_of(entry->second, versions == store.history.end() ? nullptr : &versions->second));
}

void CacheCopy::start_filling(Store& store) {
  follows_ = store.cache_changes.stamp();
  store.cache_changes.taken();
  filling_ = true;
  next_bucket_ = 0;
  buckets_ = store.entries.bucket_count();
  kept_.clear();
  data_.events = store.events;
}

void CacheCopy::fill_part(const Store& store) {
  if (store.entries.bucket_count() != buckets_) {
    next_bucket_ = 0;
    buckets_ = store.entries.bucket_count();
    kept_.clear();
    return;
  }
  std::size_t copied = 0;
  for (; next_bucket_ < buckets_ && copied < kEntriesPerStep; ++next_bucket_) {
    for (auto it = store.entries.begin(next_bucket_); it != store.entries.end(next_bucket_); ++it, ++copied) {
      auto versions = store.history.find(it->first);
      kept_.insert_or_assign(it->first,
                             entry_texts_of(it->second, versions == store.history.end() ? nullptr : &versions->second));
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
    kept_.clear();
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
  std::vector<const EntryTexts*> entries;
  entries.reserve(kept_.size());
  for (const auto& [key, texts] : kept_) entries.push_back(&texts);
  return CacheBytes{data_.path.value_or(std::filesystem::path()), cache_text_of_kept(data_, std::move(entries))};
}

}  // namespace tasks_core
