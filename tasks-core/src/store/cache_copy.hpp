// The saver's own copy of what the cache file keeps, brought up to date from the store's changed keys, so that a save holds the store only for what changed and writes again only what changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/cache_file.hpp"
#include "store/cache_format.hpp"
#include "store/store.hpp"

namespace tasks_core {

// What one step of CacheCopy::update_step did.
enum class CopyStep : std::uint8_t {
  Nothing,  // serialize_cache would take nothing: nothing was taken
  Again,    // a part of the store was copied; call again (letting others take the store first)
  Ready,    // the copy holds the store as it is now, which is marked clean
};

// Kept from one save to the next by the one saver (only one thread at a time may use it). While
// the copy is in step with its store, an update copies only what changed since the update before;
// `bytes` then writes the file's bytes from the copy alone, while commands change the store.
//
// A step holding the store writes the texts it takes into one buffer kept from step to step, so
// that it asks the allocator for nothing once the buffer has grown: the allocator's lock is shared
// with every thread, and a step waiting for it would keep the store from the commands meanwhile.
// `settle` then files those texts by key, with the store let go.
class CacheCopy {
 public:
  // One step of an update, each a short hold of the store.
  // - Nothing when serialize_cache would take nothing (nothing changes then).
  // - When the copy is not in step with the store (a first save; the store was copied, loaded or
  //   emptied wholesale, each of which gives it a stamp of its own; an earlier step failed), the
  //   copy starts again from nothing, then takes the entries and their histories a part at a
  //   time, answering Again after each part: what changes in between is marked, and taken by
  //   the step that ends it.
  // - Once in step: the entries and histories of the keys changed since the last update (dropping
  //   the store's history of each such key left without an entry), a part at a time, answering
  //   Again after each part but the last; the last step also copies the small records whole
  //   (account, lists, last sync, conflicts, and the cached events when they changed), marks the
  //   store clean (serialize_cache's bookkeeping) and answers Ready.
  // A failure (memory ran out) is logged, leaves the store marked unsaved and empties the copy,
  // and answers Nothing.
  CopyStep update_step(Store& store);

  // Files the texts the steps took since the last settle under their keys; for after each step,
  // once the store is let go. Throws only when memory runs out: the copy is then emptied (the next
  // update starts again from nothing), and the caller marks the store unsaved.
  void settle();

  // Every step of an update at once, for a caller that holds the store anyway: true when Ready.
  bool update(Store& store);

  // The cache file's bytes as of the last Ready (what serialize_cache would have written then),
  // settling first what the steps took. Throws only when memory runs out (see settle).
  CacheBytes bytes();

  // The small records the copy holds (account, lists, last sync, conflicts, cached events); its
  // entries and histories are held as texts only (see bytes).
  const Store& data() const { return data_; }

  // The most entries one step copies.
  static constexpr std::size_t kEntriesPerStep = 32;

 private:
  void start_filling(Store& store);
  void fill_part(const Store& store);
  bool take_changes(Store& store);  // true once every changed key is taken
  void copy_key(const Store& store, const std::string& key);
  void take(const std::string& key, const Entry& entry, const Store& store);
  void drop_taken();
  void forget();  // empties the copy: the next update starts again from nothing

  // Where one taken key's texts lie in `taken_`; no entry when the key left the store.
  struct TakenSpan {
    std::size_t key = 0;
    std::size_t href = 0;
    std::size_t entry = 0;
    std::size_t history = 0;
    std::size_t end = 0;
    bool gone = false;
  };

  Store data_;  // the small records only
  // By task key: the texts of each entry and its history, as the file holds them.
  std::unordered_map<std::string, EntryTexts> kept_;
  // The texts the steps took, not settled yet: key, href, entry and history one after the other.
  std::string taken_;
  std::vector<TakenSpan> spans_;
  std::uint64_t follows_ = 0;  // the stamp of the store's changed keys the copy follows; 0: none
  bool filling_ = false;       // the entries are still being copied, bucket by bucket
  std::size_t next_bucket_ = 0;
  std::size_t buckets_ = 0;  // the store's bucket count when the walk began
};

}  // namespace tasks_core
