#include "store/cache_file.hpp"

#include <exception>
#include <system_error>

#include "base/log.hpp"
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

}  // namespace

Store open_store(const std::filesystem::path& path) {
  Store store;
  store.path = path;

  Result<platform::FileBytes> bytes = read_large_file(path);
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
    log_warn(log_target::store, "cache {} is unreadable ({}); starting fresh", path.string(), persisted.error().text);
    Result<std::filesystem::path> aside = keep_beside(path, "corrupt", KeepBeside::Move);
    if (!aside.ok()) {
      const std::string& reason = aside.error().text;
      log_error(log_target::store, "cache {} could not be moved aside ({}); changes of this run are not saved to it",
                path.string(), reason);
      store.cache_write_refused = refusal_reason(path, "could not be moved aside (" + reason + ")");
      store.open_notice = "Your saved tasks in " + path.string() + " could not be read (" + persisted.error().text +
                          "). The file is left as it is, and changes made now are not saved to it.";
    } else {
      log_info(log_target::store, "cache {} was moved aside to {}", path.string(), aside->string());
      store.open_notice = "Your saved tasks could not be read (" + persisted.error().text +
                          "), so Quorvel started afresh. The file was kept as " + aside->string() +
                          "; changes that had not reached the server are only in that copy.";
    }
    return store;
  }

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
