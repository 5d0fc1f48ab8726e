// The version history of each task: recording versions (merging quick edits, at most 25) and listing them.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/store.hpp"

namespace tasks_core {

// One element of a task's history as the UI receives it.
struct HistoryEntry {
  std::string at;
  VersionSource source = VersionSource::Here;
  Task task;
};

// {"at", "source", "task"}: the history as the UI receives it is an array of these objects.
constexpr auto field_list(const HistoryEntry*) {
  using enum FieldUse;
  return fields("HistoryEntry", Field{"at", &HistoryEntry::at, required},
                Field{"source", &HistoryEntry::source, required}, Field{"task", &HistoryEntry::task, required});
}

// Records `new_ics` as the key's newest version, unless the key has no entry, the text does not
// read as a task, or its content equals the last version. A key without history is first seeded
// with `old_ics` as an "earlier" version when that differs. An edit made here less than 180
// seconds after the last "created" or "here" version replaces that version's text instead.
// Keeps the newest kMaxVersions. Changes neither the revision nor the dirty flag.
void record_version(Store& store, const std::string& key, VersionSource source,
                    const std::optional<std::string>& old_ics, const std::string& new_ics);
// The same, made at `at` instead of the current time (edits applied together share one time).
void record_version_at(Store& store, const std::string& key, VersionSource source,
                       const std::optional<std::string>& old_ics, const std::string& new_ics,
                       std::chrono::system_clock::time_point at);

// The newest text of the key's history that was written here (created or edited), or none.
const std::string* newest_own_text(const Store& store, const std::string& key);

// True when two texts hold the same object as written: byte for byte, or read as tasks with the
// same UID, last-modified time, sort order and content (a server may store the text it was sent
// in another form).
bool same_written_content(std::string_view a, std::string_view b);

// The local side of a conflict of `key` arising now, whose own local side would be `local` (none:
// a deletion). A conflict standing there never loses the user's text to a newer one: it keeps the
// text it holds unless `local` is the user's own latest text (a deletion, or the newest text
// written here); a text that merely came from the server before (a task moved while it showed the
// other side, an undo that brings back the server's last text) leaves the older local text.
std::optional<std::string> conflict_local_side(const Store& store, const std::string& key,
                                               std::optional<std::string> local);

// The readable versions of a task id, newest first, each read with the entry's current href and
// list id; empty for an id without entry or history.
std::vector<HistoryEntry> history_of(const Store& store, std::string_view id);

}  // namespace tasks_core
