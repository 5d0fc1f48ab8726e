#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "result_checks.hpp"
#include "store/cache_copy.hpp"
#include "store/cache_format.hpp"
#include "store/local_ops.hpp"
#include "store/remote_merge.hpp"
#include "store/server_ops.hpp"
#include "store_fixtures.hpp"
#include "sync/push_merge.hpp"
#include "temp_folder.hpp"

using namespace tasks_core;
using namespace tasks_core::store_test;
namespace fs = std::filesystem;

namespace {

// The pending change of the task with this title.
PendingChange change_titled(const Store& store, std::string_view title) {
  for (PendingChange& change : pending_changes(store)) {
    if (change.title == title) return change;
  }
  ADD_FAILURE() << "no pending change titled " << title;
  return {};
}

struct CacheCopyTest : ::testing::Test {
  TempFolder dir;
  fs::path path = dir / "tasks-cache.json";
  ScopedClock clock{base_time()};
  Store store = store_with_lists();
  CacheCopy copy;

  CacheCopyTest() {
    store.path = path;
    set_account(store, Account{"https://dav.example/", "alice", "/p/", "/dav.php/calendars/user/", false});
    store.lists = store_with_lists().lists;
  }

  // A save through the copy writes exactly what a serialization of the whole store writes now.
  void expect_save_writes_the_store() {
    ASSERT_TRUE(copy.update(store));
    EXPECT_FALSE(store.dirty);
    EXPECT_EQ(copy.bytes().bytes, cache_text_of_store(store));
    EXPECT_EQ(copy.bytes().path, path);
  }

  std::string id_titled(std::string_view title) {
    for (const auto& [key, task] : store.tasks) {
      if (task.summary == title) return task.id;
    }
    ADD_FAILURE() << "no task titled " << title;
    return {};
  }
};

}  // namespace

// Saves taken between changes of every kind, a failed write and a reload each write the bytes a
// full serialization of the store writes at that moment.
TEST_F(CacheCopyTest, EverySaveWritesWhatTheWholeStoreSerializesTo) {
  std::uint64_t undo = 0;
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"tasks added",
       [&] {
         const Task parent = ok_value(add_task(store, kWork, new_task("Parent")));
         ok_value(add_task(store, kWork, new_task("Child", parent.uid)));
         ok_value(add_task(store, kWork, new_task("Alone")));
       }},
      {"a title edited", [&] { ok_value(edit_task(store, id_titled("Alone"), summary_patch("Alone, edited"))); }},
      {"the server's objects merged",
       [&] {
         const std::string a = href_in(kHome, "remote-a"), b = href_in(kHome, "remote-b");
         apply_remote_objects(
             store, std::string(kHome), {{a, "\"1\""}, {b, "\"1\""}},
             {{a, vtodo("remote-a", "Remote A"), "\"1\""}, {b, vtodo("remote-b", "Remote B"), "\"1\""}}, "ct1");
       }},
      {"one changed elsewhere, one deleted there",
       [&] {
         const std::string a = href_in(kHome, "remote-a");
         apply_remote_objects(store, std::string(kHome), {{a, "\"2\""}}, {{a, vtodo("remote-a", "Remote A2"), "\"2\""}},
                              "ct2");
       }},
      {"a subtree deleted", [&] { undo = ok_value(tombstone_tasks(store, {id_titled("Parent")})); }},
      {"a failed write", [&] { mark_cache_write_failed(store); }},
      {"the deletion undone", [&] { ASSERT_TRUE(restore_deleted(store, undo).ok()); }},
      {"a subtree moved", [&] { ASSERT_TRUE(move_subtree(store, id_titled("Parent"), kHome).ok()); }},
      {"a push stored one",
       [&] {
         std::vector<std::string> notices;
         merge_outcome(store, change_titled(store, "Alone, edited"), PutOutcome::stored("\"s1\""), notices);
       }},
      {"a creation refused",
       [&] {
         std::vector<std::string> notices;
         give_up_change(store, change_titled(store, "Child"), CoreError::http(403, "Forbidden"), false, notices);
       }},
      {"events cached", [&] { cache_events(store, "2025-03-01", "2025-04-01", {}); }},
      {"a list dropped", [&] { drop_list(store, std::string(kHome)); }},
      {"the store reloaded from its file",
       [&] {
         write_file_text(path, copy.bytes().bytes);
         store = open_store(path);
         ok_value(add_task(store, kWork, new_task("After the reload")));
       }},
      {"a copy of the store changed behind its bookkeeping",
       [&] {
         Store changed = store;
         changed.entries.begin()->second.etag = "\"unmarked\"";
         changed.dirty = true;
         store = std::move(changed);
       }},
      {"another account",
       [&] {
         set_account(store, Account{"https://dav.example/", "bob", "/p/", "/h/", false});
       }},
  };
  expect_save_writes_the_store();
  for (const auto& [name, change] : steps) {
    SCOPED_TRACE(name);
    clock.advance(std::chrono::minutes(5));
    change();
    expect_save_writes_the_store();
    EXPECT_FALSE(copy.update(store)) << "nothing changed since";
  }
}

// A copy in step with its store takes only what changed: an entry changed behind the store's
// bookkeeping is not seen, while one changed through it is.
TEST_F(CacheCopyTest, ASaveTakesOnlyTheEntriesMarkedChanged) {
  const std::string quiet = task_key(ok_value(add_task(store, kWork, new_task("Quiet"))).id);
  const std::string edited = ok_value(add_task(store, kWork, new_task("Edited"))).id;
  const std::string removed = task_key(ok_value(add_task(store, kWork, new_task("Removed"))).id);
  ASSERT_TRUE(copy.update(store));

  store.entries.at(quiet).etag = "\"unmarked\"";
  ok_value(edit_task(store, edited, summary_patch("Edited again")));
  erase_entry(store, removed);
  mark_changed(store);
  ASSERT_TRUE(copy.update(store));
  // What the save writes, by key.
  const Persisted saved = ok_value(parse_cache_text(copy.bytes().bytes));
  std::map<std::string, Entry> entries;
  for (const Entry& entry : saved.entries) entries.emplace(task_key(entry.href), entry);
  std::map<std::string, std::vector<Version>> history;
  for (const auto& [href, versions] : saved.history) history.emplace(task_key(href), versions);
  EXPECT_EQ(entries.at(quiet).etag, std::nullopt);
  EXPECT_EQ(entries.count(removed), 0u);
  EXPECT_EQ(store.history.count(removed), 0u) << "the history goes with its entry";
  EXPECT_EQ(history.count(removed), 0u);
  EXPECT_EQ(entries.at(task_key(edited)), store.entries.at(task_key(edited)));
  EXPECT_EQ(history.at(task_key(edited)), store.history.at(task_key(edited)));
}

// Nothing is taken, and nothing changes, for a clean store, one without a file or one whose file
// is kept from saves.
TEST_F(CacheCopyTest, TakesNothingWhenSerializeCacheWould) {
  ASSERT_TRUE(copy.update(store));
  EXPECT_FALSE(copy.update(store));
  store.dirty = true;
  store.path.reset();
  EXPECT_FALSE(copy.update(store));
  store.path = path;
  store.cache_write_refused = "kept";
  EXPECT_FALSE(copy.update(store));
  EXPECT_TRUE(store.dirty);
}

// A copy takes its store a part at a time, catching up and then taking what changed meanwhile;
// what changes between the parts (edits, deletions, and enough new tasks to grow the store's
// table) is all in the save the last step ends, whether what the steps took is filed after each
// of them (as the saver does) or only by the bytes.
TEST_F(CacheCopyTest, ChangesBetweenTheStepsOfCatchingUpAreTaken) {
  std::vector<std::string> ids;
  for (int i = 0; i < 300; ++i)
    ids.push_back(ok_value(add_task(store, kWork, new_task("Task " + std::to_string(i)))).id);
  const std::size_t buckets = store.entries.bucket_count();
  std::size_t steps = 0;
  CopyStep step = CopyStep::Again;
  while ((step = copy.update_step(store)) == CopyStep::Again) {
    if (steps % 3 != 0) copy.settle();
    if (++steps > 60) continue;
    clock.advance(std::chrono::minutes(5));
    ok_value(edit_task(store, ids[200 + steps], summary_patch("Edited " + std::to_string(steps))));
    ok_value(tombstone_tasks(store, {ids[steps]}));
    if (steps > 10) continue;
    for (int i = 0; i < 40; ++i) ok_value(add_task(store, kHome, new_task("New " + std::to_string(i))));
  }
  ASSERT_EQ(step, CopyStep::Ready);
  EXPECT_GT(steps, 30u);
  EXPECT_NE(store.entries.bucket_count(), buckets) << "the walk met a grown table";
  EXPECT_FALSE(store.dirty);
  EXPECT_EQ(copy.bytes().bytes, cache_text_of_store(store));
}
