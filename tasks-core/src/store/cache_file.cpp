#include "store/cache_file.hpp"

#include <exception>
#include <system_error>
#include <unordered_set>

#include "base/log.hpp"
#include "json/json_record_text.hpp"
#include "platform/files.hpp"
#include "store/cache_format.hpp"
#include "store/data_file.hpp"

namespace tasks_core {

namespace {

// Fills an empty store from the file's records, in the order that makes later records win.
void fill_store(Store& store, Persisted&& persisted) {
  store.account = std::move(persisted.account);
  store.lists = std::move(persisted.lists);
  store.last_sync = std::move(persisted.last_sync);

  for (Conflict& conflict : persisted.conflicts) {
    std::string key = task_key(conflict.href);
    store.conflicts.insert_or_assign(std::move(key), std::move(conflict));
  }
  store.events = std::move(persisted.events);

  for (auto& [href, versions] : persisted.history) {
    store.history.insert_or_assign(task_key(href), std::move(versions));
  }

  store.entries.reserve(persisted.entries.size());
  for (Entry& entry : persisted.entries) {
    // A stamp at the very top of the range leaves the counter there rather than wrapping to 0.
    const std::uint64_t after = entry.version == UINT64_MAX ? UINT64_MAX : entry.version + 1;
    if (after > store.next_version) store.next_version = after;
    std::string key = task_key(entry.href);
    store.entries.insert_or_assign(std::move(key), std::move(entry));
  }
  reindex_all(store);
}

std::string refusal_reason(const std::filesystem::path& path, std::string_view what) {
  return "the cache file " + path.string() + " " + std::string(what) + "; it is kept as it is and not saved over";
}

// Histories whose entry was left out as it did not read join it among the skipped records: the
// file never holds a history without its entry, and the next save would drop it.
void skip_orphan_history(Persisted& persisted) {
  if (persisted.skipped.entries.empty()) return;
  std::unordered_set<std::string> keys;
  keys.reserve(persisted.entries.size());
  for (const Entry& entry : persisted.entries) keys.insert(task_key(entry.href));
  std::erase_if(persisted.history, [&](auto& item) {
    if (keys.count(task_key(item.first)) != 0) return false;
    std::string text;
    append_json_value(text, item.second);
    persisted.skipped.history.emplace_back(std::move(item.first), std::move(text));
    return true;
  });
}

// Keeps the records that did not read beside the cache file, and tells the user. When they cannot
// be kept, the file is kept from saves, which would drop them.
void keep_skipped(Store& store, const std::filesystem::path& path, const SkippedRecords& skipped) {
  const std::size_t count = skipped.count();
  const std::string what = count == 1 ? "1 saved record" : std::to_string(count) + " saved records";
  log_warn(log_target::store, "cache {}: {} did not read and {} left out (the first: {})", path.string(), what,
           count == 1 ? "is" : "are", skipped.first_error);
  Result<std::filesystem::path> kept = write_beside(path, "skipped", skipped.to_json());
  if (!kept.ok()) {
    log_error(log_target::store,
              "cache {}: the records left out could not be kept ({}); changes of this run are not saved to it",
              path.string(), kept.error().text);
    store.cache_write_refused =
        refusal_reason(path, "holds records that could not be kept aside (" + kept.error().text + ")");
    store.open_notice = "Some of your saved tasks in " + path.string() + " could not be read (" + what +
                        "; the first: " + skipped.first_error +
                        "). The file is left as it is, and changes made now are not saved to it.";
    return;
  }
  log_info(log_target::store, "cache {}: the records left out were kept as {}", path.string(), kept->string());
  store.open_notice = "Some of your saved tasks could not be read (" + what + "; the first: " + skipped.first_error +
                      ") and were left out; everything else was loaded. They were kept as " + kept->string() +
                      "; changes of theirs that had not reached the server are only in that copy.";
}

}  // namespace

Store open_store(const std::filesystem::path& path) {
  Store store;
  store.path = path;

  Result<platform::FileBytes> bytes = read_large_file(path, kCacheFileMaxBytes);
  if (!bytes.ok()) {
    if (bytes.error().is(CoreError::Kind::NotFound)) return store;
    // The user's data may well be in there: never replace it with this run's empty store.
    log_error(log_target::store, "cache {} cannot be read ({}); changes of this run are not saved to it", path.string(),
              bytes.error().text);
    store.cache_write_refused = refusal_reason(path, "could not be read (" + bytes.error().text + ")");
    store.open_notice = "Your saved tasks in " + path.string() + " could not be read (" + bytes.error().text +
                        "). The file is left as it is, and changes made now are not saved to it.";
    return store;
  }

  Result<Persisted> persisted = parse_cache_text(bytes->view());
  // The file's text is not needed any more: its memory goes back before the tasks are built, so
  // that the two never take room at the same time and the tasks reuse its pages.
  bytes->release();
  if (!persisted.ok()) {
    const SetAside aside = set_aside_corrupt(path, log_target::store, "cache", persisted.error().text,
                                             "; changes of this run are not saved to it");
    if (!aside.kept) {
      store.cache_write_refused = refusal_reason(path, "could not be moved aside (" + aside.error + ")");
      store.open_notice = "Your saved tasks in " + path.string() + " could not be read (" + persisted.error().text +
                          "). The file is left as it is, and changes made now are not saved to it.";
    } else {
      store.open_notice = "Your saved tasks could not be read (" + persisted.error().text +
                          "), so Quorvel started afresh. The file was kept as " + aside.kept->string() +
                          "; changes that had not reached the server are only in that copy.";
    }
    return store;
  }

  skip_orphan_history(*persisted);
  if (persisted->skipped.count() > 0) keep_skipped(store, path, persisted->skipped);
  fill_store(store, std::move(persisted).value());
  return store;
}

bool cache_save_due(const Store& store) { return store.dirty && store.path && !store.cache_write_refused; }

void drop_stray_history(Store& store) {
  if (store.entries.empty()) {
    store.history.clear();
  } else {
    std::erase_if(store.history, [&](const auto& item) { return store.entries.count(item.first) == 0; });
  }
}

std::optional<CacheBytes> serialize_cache(Store& store) {
  if (!cache_save_due(store)) return std::nullopt;
  store.dirty = false;
  drop_stray_history(store);
  try {
    return CacheBytes{*store.path, cache_text_of_store(store)};
  } catch (const std::exception& e) {
    // Only running out of memory gets here; the changes stay marked for the next save.
    log_error(log_target::store, "failed to serialize cache: {}", e.what());
    store.dirty = true;
    return std::nullopt;
  }
}

void mark_cache_write_failed(Store& store) { store.dirty = true; }

Status save_cache(Store& store) {
  if (store.cache_write_refused && store.dirty && store.path) return CoreError::storage(*store.cache_write_refused);
  std::optional<CacheBytes> taken = serialize_cache(store);
  if (!taken) return {};
  Status written = write_atomic(taken->path, taken->bytes);
  if (!written.ok()) mark_cache_write_failed(store);
  return written;
}

}  // namespace tasks_core
