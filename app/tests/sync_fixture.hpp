// Stores for the push and synchronisation tests: lists that name the fake server's calendars, tasks
// seeded on both sides, and the local edits the commands make.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_caldav.hpp"
#include "store/local_ops.hpp"
#include "store/store.hpp"

namespace quorvel::test {

// A store signed in to the fake server, holding a list per calendar path (id = the path).
inline tasks_core::Store store_with_lists(const std::vector<std::string>& list_paths) {
  tasks_core::Store store;
  tasks_core::Account account;
  account.server_url = "http://127.0.0.1/";
  account.username = "alice";
  account.principal_url = "/principals/alice/";
  account.home_url = FakeCalDav::kHome;
  store.account = account;
  for (const std::string& path : list_paths) {
    tasks_core::TaskList list;
    list.id = path;
    list.name = path;
    list.ctag = "1";
    store.lists.push_back(list);
  }
  return store;
}

// Puts a task on the server and the same text, synced with the server's tag, into the store.
inline std::string seed_task(FakeCalDav& server, tasks_core::Store& store, const std::string& list_path,
                             const std::string& uid, const std::string& summary) {
  const std::string href = list_path + uid + ".ics";
  const std::string ics = vtodo_text(uid, summary);
  const std::string etag = server.put(href, ics);
  const std::string key = tasks_core::task_key(href);
  store.entries[key] = tasks_core::Entry{href, list_path, etag, ics, tasks_core::EntryState::Synced, 0};
  tasks_core::reindex_entry(store, key);
  return href;
}

// A new local task; answers its href.
inline std::string add_local(tasks_core::Store& store, const std::string& list_path, const std::string& summary) {
  tasks_core::NewTask task;
  task.summary = summary;
  auto added = tasks_core::add_task(store, list_path, task);
  EXPECT_TRUE(added.ok());
  return added.ok() ? added->id : std::string();
}

inline void edit_summary(tasks_core::Store& store, const std::string& href, const std::string& summary) {
  tasks_core::TaskPatch patch;
  patch.summary = summary;
  auto edited = tasks_core::edit_task(store, href, patch);
  EXPECT_TRUE(edited.ok()) << (edited.ok() ? "" : tasks_core::core_error_message(edited.error()));
}

inline void delete_local(tasks_core::Store& store, const std::string& href) {
  auto deleted = tasks_core::tombstone_tasks(store, {href});
  EXPECT_TRUE(deleted.ok());
}

inline const tasks_core::Entry* entry_of(const tasks_core::Store& store, const std::string& href) {
  auto it = store.entries.find(tasks_core::task_key(href));
  return it == store.entries.end() ? nullptr : &it->second;
}

// The summary of the task under the href, or "" when there is none.
inline std::string summary_of(const tasks_core::Store& store, const std::string& href) {
  const tasks_core::Task* task = store.tasks.find(tasks_core::task_key(href));
  return task != nullptr ? task->summary : std::string();
}

inline const tasks_core::TaskList* list_of(const tasks_core::Store& store, const std::string& id) {
  for (const auto& list : store.lists) {
    if (list.id == id) return &list;
  }
  return nullptr;
}

}  // namespace quorvel::test
