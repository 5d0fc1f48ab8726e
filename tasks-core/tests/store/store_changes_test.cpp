// What every change of the store does: the task index and the pending keys follow the entries, the
// dirty flag is set and the revision rises once per operation.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "store/conflicts.hpp"
#include "store/local_ops.hpp"
#include "store/remote_merge.hpp"
#include "store/server_ops.hpp"
#include "store/store.hpp"
#include "store_fixtures.hpp"
#include "sync/push_merge.hpp"
#include "sync/push_settle.hpp"

using namespace tasks_core;
using namespace tasks_core::store_test;

namespace {

// The index as a fresh rebuild from the entries makes it.
void expect_index_follows_entries(const Store& store, const std::string& what) {
  Store rebuilt;
  rebuilt.entries = store.entries;
  for (const auto& [key, entry] : rebuilt.entries) reindex_entry(rebuilt, key);
  EXPECT_EQ(store.tasks.size(), rebuilt.tasks.size()) << what;
  for (const auto& [key, task] : rebuilt.tasks) {
    const Task* held = store.tasks.find(key);
    EXPECT_TRUE(held != nullptr && *held == task) << what << ": " << key;
  }
  expect_pending_kept(store, what);
}

Entry synced_entry(const std::string& href, std::string_view list_id, std::string ics) {
  return Entry{href, std::string(list_id), "\"e1\"", std::move(ics), EntryState::Synced, 0};
}

}  // namespace

TEST(MarkChangedTest, RebuildsTheNamedTasksSetsDirtyAndRaisesTheRevisionOnce) {
  Store store = store_with_lists();
  const std::string a = task_key(href_in(kWork, "a"));
  const std::string b = task_key(href_in(kWork, "b"));
  store.entries[a] = synced_entry(href_in(kWork, "a"), kWork, vtodo("a", "A"));
  store.entries[b] = synced_entry(href_in(kWork, "b"), kWork, vtodo("b", "B"));

  mark_changed(store, std::vector<std::string>{a, b});
  EXPECT_EQ(store.revision, 2u);
  EXPECT_TRUE(store.dirty);
  ASSERT_NE(store.tasks.find(a), nullptr);
  EXPECT_EQ(store.tasks.find(b)->summary, "B");

  // A removed entry loses its task; a change the UI does not see leaves the revision.
  store.entries.erase(a);
  store.dirty = false;
  mark_changed(store, a, Seen::no);
  EXPECT_EQ(store.revision, 2u);
  EXPECT_TRUE(store.dirty);
  EXPECT_EQ(store.tasks.find(a), nullptr);
  EXPECT_NE(store.tasks.find(b), nullptr);

  mark_changed(store);
  EXPECT_EQ(store.revision, 3u);
}

// Each operation on a store holding a parent with a child in Work, a task in Home and a conflict on
// the parent: the revision rises by the stated amount, the dirty flag is set and the index matches
// the entries.
TEST(StoreChangesTest, EveryOperationKeepsTheIndexAndTheChangeMarkers) {
  const std::string parent = href_in(kWork, "p");
  const std::string child = href_in(kWork, "c");
  const std::string home = href_in(kHome, "h");
  struct Case {
    std::string what;
    std::function<void(Store&)> operation;
    std::uint64_t raise;
  };
  const Case cases[] = {
      {"edit",
       [&](Store& s) {
         TaskPatch patch;
         patch.summary = "Renamed";
         EXPECT_TRUE(edit_task(s, parent, patch).ok());
       },
       1},
      {"add",
       [&](Store& s) {
         NewTask task;
         task.summary = "New";
         EXPECT_TRUE(add_task(s, kWork, task).ok());
       },
       1},
      {"delete", [&](Store& s) { EXPECT_TRUE(tombstone_tasks(s, {parent}).ok()); }, 1},
      {"undo",
       [&](Store& s) {
         auto token = tombstone_tasks(s, {parent});
         ASSERT_TRUE(token.ok());
         EXPECT_TRUE(restore_deleted(s, *token).ok());
       },
       2},
      {"move", [&](Store& s) { EXPECT_TRUE(move_subtree(s, parent, kHome).ok()); }, 1},
      {"keep mine", [&](Store& s) { EXPECT_TRUE(settle_conflict(s, parent, Resolution{Resolution::Mine{}}).ok()); }, 1},
      {"server copy",
       [&](Store& s) {
         // The child is gone on the server, the parent changed there.
         apply_remote_objects(s, std::string(kWork), {{parent, "\"e2\""}}, {{parent, vtodo("p", "Theirs"), "\"e2\""}},
                              "ctag-2");
       },
       1},
      {"push stored",
       [&](Store& s) {
         TaskPatch patch;
         patch.summary = "Renamed";
         ASSERT_TRUE(edit_task(s, home, patch).ok());
         std::vector<std::string> notices;
         merge_outcome(s, pending_changes(s).at(0), PutOutcome{PutOutcome::Kind::Stored, "\"e2\""}, notices);
         EXPECT_EQ(pending_count(s), 0u);
       },
       2},
      {"push refused",
       [&](Store& s) {
         ASSERT_TRUE(tombstone_tasks(s, {home}).ok());
         std::vector<std::string> notices;
         give_up_change(s, pending_changes(s).at(0), CoreError::http(403, "Forbidden"), false, notices);
       },
       2},
      {"deletion found gone",
       [&](Store& s) {
         ASSERT_TRUE(tombstone_tasks(s, {home}).ok());
         PushMemory memory;
         settle_by_copy(s, pending_changes(s).at(0), std::nullopt, memory);
         EXPECT_EQ(s.entries.count(task_key(home)), 0u);
       },
       2},
      {"list gone on the server",
       [&](Store& s) {
         ASSERT_TRUE(tombstone_tasks(s, {child}).ok());
         RemoteCalendar calendar;
         calendar.href = std::string(kHome);
         calendar.name = "Home";
         std::vector<std::string> notices;
         apply_remote_calendars(s, {calendar}, notices);
       },
       2},
      {"drop list", [&](Store& s) { drop_list(s, std::string(kWork)); }, 1},
      {"sign out", [&](Store& s) { clear_account(s); }, 1},
  };
  for (const Case& c : cases) {
    ScopedClock clock{base_time()};
    Store store = store_with_lists();
    put_entry(store, parent, kWork, vtodo("p", "Parent"));
    put_entry(store, child, kWork, vtodo("c", "Child", parent_line("p")));
    put_entry(store, home, kHome, vtodo("h", "Home"));
    Conflict conflict;
    conflict.href = parent;
    conflict.list_id = std::string(kWork);
    conflict.local = vtodo("p", "Mine");
    conflict.at = "2025-03-01T08:00:00Z";
    store.conflicts[task_key(parent)] = conflict;

    c.operation(store);
    EXPECT_EQ(store.revision, 1 + c.raise) << c.what;
    EXPECT_TRUE(store.dirty) << c.what;
    expect_index_follows_entries(store, c.what);
  }
}
