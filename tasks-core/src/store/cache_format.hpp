// The layout of the cache file: its records read strictly from the JSON text, and a store written into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "store/store.hpp"

namespace tasks_core {

// The records of a cache file that did not read, each left out alone, as the file has them.
struct SkippedRecords {
  std::vector<std::string> entries;
  std::vector<std::string> conflicts;
  std::vector<std::string> events;
  // (href as written, the array of its versions as written)
  std::vector<std::pair<std::string, std::string>> history;
  // Why the first of them did not read, with its place.
  std::string first_error;

  std::size_t count() const { return entries.size() + conflicts.size() + events.size() + history.size(); }
  // A JSON object with the file's keys entries, conflicts, events and history (those that have
  // records), holding these records as written: the file's own layout, to be read or merged by hand.
  std::string to_json() const;
};

// The content of the cache file as read, in file order.
struct Persisted {
  std::uint32_t schema = 0;  // read, never compared
  std::optional<Account> account;
  std::vector<TaskList> lists;
  std::vector<Entry> entries;
  std::optional<std::string> last_sync;
  std::vector<Conflict> conflicts;
  std::vector<CachedEvents> events;
  // (entry href as written, versions), in file order; a repeated href is kept each time.
  std::vector<std::pair<std::string, std::vector<Version>>> history;
  // Not a key of the file: the records left out as they did not read.
  SkippedRecords skipped;
};

// The root object of the cache file as it is read. Every key may be missing. The writer,
// cache_text_of_store, writes these keys in this order straight from the store, without copying the
// store into a Persisted first (that would double the memory of a save), so the root's keys are
// written out there too; the records inside go through their field lists both ways.
constexpr auto field_list(const Persisted*) {
  return fields("Persisted", Field{"schema", &Persisted::schema}, Field{"account", &Persisted::account},
                Field{"lists", &Persisted::lists}, Field{"entries", &Persisted::entries},
                Field{"lastSync", &Persisted::last_sync}, Field{"conflicts", &Persisted::conflicts},
                Field{"events", &Persisted::events}, Field{"history", &Persisted::history});
}

inline constexpr std::uint32_t kCacheSchema = 1;

// Reads the cache file's text. Keys may come in any order and unknown keys are skipped whatever
// they hold; a listed key given twice, a missing required key, a value of the wrong type (null
// where none is allowed, a fraction, an integer out of range, an unknown state or source), and
// anything that is not JSON refuse the whole text with CoreError::Invalid, whose text says what
// and where ("missing field `href` at line 1 column 58") -- except in the records of the lists
// that hold many (an entry, a conflict, a cached range of events, one href's history): such a
// record that is well-formed JSON but does not read is left out alone and kept as written in
// Persisted::skipped, and the rest is read.
Result<Persisted> parse_cache_text(std::string_view text);

// The cache file's bytes for a store: compact, entries and conflicts sorted by href (byte order),
// the history under the href of each key's entry (keys without an entry are left out, ordered by
// href). Throws only when memory runs out.
std::string cache_text_of_store(const Store& store);

// One entry of the cache file with its history, each as the file's JSON text: what a saver keeps of
// an entry so that a save writes the entries it did not see change without writing them again.
struct EntryTexts {
  std::string href;
  std::string entry;    // the entry's record
  std::string history;  // the array of its versions; empty when it has none
};

// The same bytes as cache_text_of_store for a store whose entries and histories are those given as
// texts (in any order, one per entry) and whose other records are those of `store` (its entries
// and history are not read). Throws only when memory runs out.
std::string cache_text_of_kept(const Store& store, std::vector<const EntryTexts*> entries);

}  // namespace tasks_core
