// Builders and comparisons shared by the store tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "model/task_requests.hpp"
#include "result_checks.hpp"
#include "store/store.hpp"

namespace tasks_core::store_test {

inline constexpr std::string_view kWork = "/dav.php/calendars/user/work/";
inline constexpr std::string_view kHome = "/dav.php/calendars/user/home/";
inline constexpr std::string_view kArchive = "/dav.php/calendars/user/archive/";

// 2025-03-01T08:15:00Z
inline std::chrono::system_clock::time_point base_time() {
  using namespace std::chrono;
  return sys_days{year{2025} / 3 / 1} + hours{8} + minutes{15};
}

// A calendar object with one VTODO; `extra` lines (each ending in CRLF) go after SUMMARY.
inline std::string vtodo(std::string_view uid, std::string_view summary, std::string_view extra = "") {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\nBEGIN:VTODO\r\n";
  text += "UID:";
  text += uid;
  text += "\r\nSUMMARY:";
  text += summary;
  text += "\r\n";
  text += extra;
  text += "END:VTODO\r\nEND:VCALENDAR\r\n";
  return text;
}

// A subtask's extra line.
inline std::string parent_line(std::string_view parent_uid) {
  return "RELATED-TO;RELTYPE=PARENT:" + std::string(parent_uid) + "\r\n";
}

inline TaskList task_list(std::string_view id, std::string_view name, bool read_only = false) {
  TaskList list;
  list.id = std::string(id);
  list.name = std::string(name);
  list.read_only = read_only;
  return list;
}

// A store with the lists Work, Home and Archive (read-only).
inline Store store_with_lists() {
  Store store;
  store.lists = {task_list(kWork, "Work"), task_list(kHome, "Home"), task_list(kArchive, "Archive", true)};
  return store;
}

// Stores an entry directly, as the server merge or the cache loader would, and indexes it.
inline std::string put_entry(Store& store, std::string_view href, std::string_view list_id, std::string ics,
                             EntryState state = EntryState::Synced,
                             std::optional<std::string> etag = std::string("\"e1\""), std::uint64_t version = 0) {
  const std::string key = task_key(href);
  store.entries[key] = Entry{std::string(href), std::string(list_id), std::move(etag), std::move(ics), state, version};
  reindex_entry(store, key);
  return key;
}

// The href of a task object named by its UID in a list.
inline std::string href_in(std::string_view list_id, std::string_view uid) {
  return std::string(list_id) + std::string(uid) + ".ics";
}

// The kept pending keys are those a walk of the entries finds.
inline void expect_pending_kept(const Store& store, const std::string& what = {}) {
  std::unordered_set<std::string> walked;
  for (const auto& [key, entry] : store.entries) {
    if (is_pending(entry)) walked.insert(key);
  }
  EXPECT_EQ(store.pending_keys, walked) << what;
}

// Every field of two stores, the derived tasks included (hash-map order plays no part).
inline void expect_same_store(const Store& a, const Store& b) {
  EXPECT_EQ(a.lists, b.lists);
  EXPECT_EQ(a.account, b.account);
  EXPECT_EQ(a.last_sync, b.last_sync);
  EXPECT_EQ(a.path, b.path);
  EXPECT_EQ(a.entries, b.entries);
  EXPECT_EQ(a.undo, b.undo);
  EXPECT_EQ(a.conflicts, b.conflicts);
  EXPECT_EQ(a.history, b.history);
  EXPECT_EQ(a.revision, b.revision);
  EXPECT_EQ(a.next_version, b.next_version);
  EXPECT_EQ(a.next_undo_token, b.next_undo_token);
  EXPECT_EQ(a.dirty, b.dirty);
  EXPECT_EQ(a.events.size(), b.events.size());
  EXPECT_EQ(a.pending_keys, b.pending_keys);
  EXPECT_EQ(a.tasks.size(), b.tasks.size());
  for (const auto& [key, task] : a.tasks) {
    const Task* other = b.tasks.find(key);
    EXPECT_TRUE(other != nullptr && *other == task) << key;
  }
}

// A new task with this title (and parent, when given).
inline NewTask new_task(std::string summary, std::optional<std::string> parent = std::nullopt) {
  NewTask task;
  task.summary = std::move(summary);
  task.parent_uid = std::move(parent);
  return task;
}

// A patch that sets the title only.
inline TaskPatch summary_patch(std::string summary) {
  TaskPatch patch;
  patch.summary = std::move(summary);
  return patch;
}

}  // namespace tasks_core::store_test
