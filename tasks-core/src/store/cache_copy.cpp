#include "store/cache_copy.hpp"

#include <exception>
#include <string_view>

#include "base/log.hpp"
#include "json/json_record_text.hpp"
#include "store/cache_format.hpp"

namespace tasks_core {

// Each key's entry and history are kept as the file's texts of them, written when the key is taken:
// a save writes the file from those texts, so an entry that did not change is not written again.
// A step writes them into `taken_` (the entry's record and the array of its versions, as the file
// holds them), and `settle` files them in the order taken, so a key taken twice keeps its later
// texts. While the copy catches up, the walk goes over the store's buckets in order: a key in a
// bucket already walked that changes afterwards (and a key added there) is marked changed, and the
// step that ends the update takes it again. A rehash moves keys between buckets, so the walk then
// starts over.

void CacheCopy::take(const std::string& key, const Entry& entry, const Store& store) {
  TakenSpan span;
  span.key = taken_.size();
  taken_ += key;
  span.href = taken_.size();
  taken_ += entry.href;
  span.entry = taken_.size();
  append_json_value(taken_, entry);
  span.history = taken_.size();
  if (auto versions = store.history.find(key); versions != store.history.end()) {
    append_json_value(taken_, versions->second);
  }
  span.end = taken_.size();
  spans_.push_back(span);
}

void CacheCopy::copy_key(const Store& store, const std::string& key) {
  auto entry = store.entries.find(key);
  if (entry == store.entries.end()) {
    TakenSpan span;
    span.key = taken_.size();
    taken_ += key;
    span.href = span.entry = span.history = span.end = taken_.size();
    span.gone = true;
    spans_.push_back(span);
    return;
  }
  take(key, entry->second, store);
}

void CacheCopy::settle() {
  try {
    const std::string_view text = taken_;
    for (const TakenSpan& span : spans_) {
      std::string key(text.substr(span.key, span.href - span.key));
      if (span.gone) {
        kept_.erase(key);
        continue;
      }
      EntryTexts texts;
      texts.href = text.substr(span.href, span.entry - span.href);
      texts.entry = text.substr(span.entry, span.history - span.entry);
      texts.history = text.substr(span.history, span.end - span.history);
      kept_.insert_or_assign(std::move(key), std::move(texts));
    }
    drop_taken();
  } catch (...) {
    forget();
    throw;
  }
}

void CacheCopy::drop_taken() {
  // The buffer keeps its room for the next steps, unless an unusually large entry grew it.
  constexpr std::size_t kKeptRoom = std::size_t{1} << 20;
  if (taken_.capacity() > kKeptRoom) {
    std::string().swap(taken_);
  } else {
    taken_.clear();
  }
  spans_.clear();
}

void CacheCopy::forget() {
  follows_ = 0;
  filling_ = false;
  data_ = Store();
  kept_.clear();
  drop_taken();
}

void CacheCopy::start_filling(Store& store) {
  follows_ = store.cache_changes.stamp();
  store.cache_changes.taken();
  filling_ = true;
  next_bucket_ = 0;
  buckets_ = store.entries.bucket_count();
  kept_.clear();
  drop_taken();
  data_.events = store.events;
}

void CacheCopy::fill_part(const Store& store) {
  if (store.entries.bucket_count() != buckets_) {
    next_bucket_ = 0;
    buckets_ = store.entries.bucket_count();
    kept_.clear();
    drop_taken();
    return;
  }
  std::size_t copied = 0;
  for (; next_bucket_ < buckets_ && copied < kEntriesPerStep; ++next_bucket_) {
    for (auto it = store.entries.begin(next_bucket_); it != store.entries.end(next_bucket_); ++it, ++copied) {
      take(it->first, it->second, store);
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
    forget();
    return CopyStep::Nothing;
  }
}

bool CacheCopy::update(Store& store) {
  for (;;) {
    const CopyStep step = update_step(store);
    if (step == CopyStep::Again) {
      try {
        settle();
      } catch (const std::exception& e) {
        log_error(log_target::store, "failed to copy the store for a save: {}", e.what());
        store.dirty = true;
        return false;
      }
      continue;
    }
    return step == CopyStep::Ready;
  }
}

CacheBytes CacheCopy::bytes() {
  settle();
  std::vector<const EntryTexts*> entries;
  entries.reserve(kept_.size());
  for (const auto& [key, texts] : kept_) entries.push_back(&texts);
  return CacheBytes{data_.path.value_or(std::filesystem::path()), cache_text_of_kept(data_, std::move(entries))};
}

}  // namespace tasks_core
