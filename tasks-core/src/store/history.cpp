/*
 * Keeps each task key's list of versions in store.history and answers questions about it.
 * record_version_at reads the new text as a task and drops it when the key has no entry, the text
 * does not read, or it equals the last version. A key without versions may first be seeded with
 * the old text. A quick edit made here folds into the last version, and only the newest
 * kMaxVersions are kept. newest_own_text, same_written_content and conflict_local_side use that
 * history to decide which text is the user's own. history_of lists the versions newest first.
 */
#include "store/history.hpp"

#include <chrono>

#include "base/clock.hpp"
#include "dates/dates.hpp"

namespace tasks_core {

namespace {

// A version's text read as a task of the key's current entry, never pending.
std::optional<Task> read_version(const Entry& entry, const std::string& ics) {
  // Every version is read with the entry's current href and list id, whatever they were when it
  // was recorded.
  auto task = task_from_entry(entry.href, entry.list_id, ics, false);
  if (!task.ok()) return std::nullopt;
  return std::move(task).value();
}

// True when `at` reads as an RFC 3339 time less than the merge window before `now_point`
// (whole seconds, truncated toward zero; a time after now counts as inside).
bool within_merge_window(const std::string& at, std::chrono::system_clock::time_point now_point) {
  auto then = parse_rfc3339(at);
  if (!then) return false;
  const Instant current = Instant::from_time_point(now_point);
  // The nanosecond difference uses __int128 so seconds times 1e9 cannot overflow.
  const __int128 diff_nanos = (static_cast<__int128>(current.seconds) - then->seconds) * 1'000'000'000 +
                              (static_cast<__int128>(current.nanos) - then->nanos);
  const __int128 diff_seconds = diff_nanos / 1'000'000'000;  // truncates toward zero
  // Example: last at 10:00:00.5, now 10:03:00.2 gives 179.7 s, truncated to 179, below 180, so the
  // edit merges.
  return diff_seconds < kVersionMergeSeconds;
}

}  // namespace

void record_version(Store& store, const std::string& key, VersionSource source,
                    const std::optional<std::string>& old_ics, const std::string& new_ics) {
  record_version_at(store, key, source, old_ics, new_ics, now());
}

void record_version_at(Store& store, const std::string& key, VersionSource source,
                       const std::optional<std::string>& old_ics, const std::string& new_ics,
                       std::chrono::system_clock::time_point at) {
  auto entry_it = store.entries.find(key);
  if (entry_it == store.entries.end()) return;
  const Entry& entry = entry_it->second;

  auto new_task = read_version(entry, new_ics);
  if (!new_task) return;

  const std::string time_text = utc_time_text(at);

  // Look the list up without creating it: a text that adds nothing leaves no empty list behind.
  auto history_it = store.history.find(key);
  // A key holding an empty list counts as having no versions, so it can still be seeded.
  const bool has_versions = history_it != store.history.end() && !history_it->second.empty();

  std::optional<Version> seed;
  if (has_versions) {
    auto last = read_version(entry, history_it->second.back().ics);
    // Only the last version is compared; when it does not read, the new text is recorded.
    if (last && same_task_content(*last, *new_task)) return;
  } else if (old_ics) {
    auto old_task = read_version(entry, *old_ics);
    if (old_task) {
      if (same_task_content(*old_task, *new_task)) return;
      // The seed takes the old task's modified time when it has one, else the time of this call.
      seed = Version{old_task->modified.value_or(time_text), VersionSource::Earlier, *old_ics};
    }
  }

  // The list is created only here, after every early return, and the key is marked for the cache.
  std::vector<Version>& versions = store.history[key];
  store.cache_changes.add(key);
  if (seed) versions.push_back(std::move(*seed));

  if (source == VersionSource::Here && !versions.empty()) {
    Version& last = versions.back();
    if ((last.source == VersionSource::Created || last.source == VersionSource::Here) &&
        within_merge_window(last.at, at)) {
      last.ics = new_ics;
      // A Created version keeps its time while a Here version moves to now, so the window slides:
      // edits at 0, 100 and 250 seconds all merge.
      if (last.source == VersionSource::Here) last.at = time_text;
      return;
    }
  }

  versions.push_back(Version{time_text, source, new_ics});
  // Drops the oldest; with one version over kMaxVersions, only the first is erased.
  if (versions.size() > kMaxVersions) {
    versions.erase(versions.begin(), versions.begin() + static_cast<std::ptrdiff_t>(versions.size() - kMaxVersions));
  }
}

const std::string* newest_own_text(const Store& store, const std::string& key) {
  auto it = store.history.find(key);
  if (it == store.history.end()) return nullptr;
  // Walks newest first and skips versions taken from elsewhere.
  for (auto version = it->second.rbegin(); version != it->second.rend(); ++version) {
    if (version->source == VersionSource::Here || version->source == VersionSource::Created) return &version->ics;
  }
  return nullptr;
}

bool same_written_content(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // A fixed href and list id serve, as only the UID, modified time, sort order and content are
  // compared.
  auto ta = task_from_entry("/", "/", a, false);
  auto tb = task_from_entry("/", "/", b, false);
  return ta.ok() && tb.ok() && ta->uid == tb->uid && ta->modified == tb->modified && ta->sort_order == tb->sort_order &&
         same_task_content(*ta, *tb);
}

std::optional<std::string> conflict_local_side(const Store& store, const std::string& key,
                                               std::optional<std::string> local) {
  auto old = store.conflicts.find(key);
  // With no standing conflict, no local text in it, or a deletion now, the new local side is taken
  // as given.
  if (old == store.conflicts.end() || !old->second.local || !local) return local;
  const std::string* own = newest_own_text(store, key);
  // The standing local text survives unless the new one matches the user's newest own text.
  if (own == nullptr || !same_written_content(*own, *local)) return old->second.local;
  return local;
}

std::vector<HistoryEntry> history_of(const Store& store, std::string_view id) {
  const std::string key = task_key(id);
  auto entry_it = store.entries.find(key);
  auto history_it = store.history.find(key);
  if (entry_it == store.entries.end() || history_it == store.history.end()) return {};

  std::vector<HistoryEntry> result;
  const auto& versions = history_it->second;
  result.reserve(versions.size());
  // Walks newest first; versions that no longer read are skipped, so the result can be shorter
  // than the history.
  for (auto it = versions.rbegin(); it != versions.rend(); ++it) {
    auto task = read_version(entry_it->second, it->ics);
    if (task) result.push_back(HistoryEntry{it->at, it->source, std::move(*task)});
  }
  return result;
}

}  // namespace tasks_core
