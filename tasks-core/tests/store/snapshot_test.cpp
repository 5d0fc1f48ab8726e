#include <gtest/gtest.h>

#include <string>

#include "base/clock.hpp"
#include "json/json_strict.hpp"
#include "json/json_text.hpp"
#include "model/task_json_text.hpp"
#include "store/local_ops.hpp"
#include "store/snapshot.hpp"
#include "store_fixtures.hpp"

using namespace tasks_core;
using namespace tasks_core::store_test;

TEST(Snapshot, OfASignedOutStoreIsTheEmptyText) {
  Store store;
  store.revision = 7;
  EXPECT_EQ(snapshot_to_json(snapshot_of_store(store)),
            "{\"revision\":7,\"account\":null,\"lists\":[],\"tasks\":[],\"lastSync\":null,\"pending\":0,"
            "\"conflicts\":[]}");
}

TEST(Snapshot, CopiesTheStoreWithoutCtagsAndCountsPendingEntries) {
  ScopedClock clock(base_time());
  Store store = store_with_lists();
  store.account = Account{"https://dav.example/", "alice", "/p/alice/", "/c/alice/", true};
  store.lists[0].ctag = "ctag-1";
  store.lists[0].color = "#ff0000";
  store.lists[0].order = -3;
  store.last_sync = "2025-03-01T08:15:00Z";
  const std::string a = put_entry(store, href_in(kWork, "a"), kWork, vtodo("a", "A \"quoted\""));
  put_entry(store, href_in(kWork, "b"), kWork, vtodo("b", "B"), EntryState::Modified);
  put_entry(store, href_in(kHome, "c"), kHome, vtodo("c", "C"));
  // Deleting a synced task makes a tombstone, which counts as pending.
  ASSERT_TRUE(tombstone_tasks(store, {href_in(kHome, "c")}).ok());
  const std::string a_href = href_in(kWork, "a");
  store.conflicts[a] = Conflict{a_href, std::string(kWork), "2025-03-01T08:00:00Z", vtodo("a", "Mine"), false, false};

  Snapshot snapshot = snapshot_of_store(store);
  EXPECT_EQ(snapshot.revision, store.revision);
  EXPECT_EQ(snapshot.account, store.account);
  ASSERT_EQ(snapshot.lists.size(), 3u);
  EXPECT_FALSE(snapshot.lists[0].ctag);
  EXPECT_EQ(snapshot.lists[0].color, "#ff0000");
  EXPECT_EQ(snapshot.tasks.size(), 2u);
  EXPECT_EQ(snapshot.pending, 2u);
  ASSERT_EQ(snapshot.conflicts.size(), 1u);
  // Written from the store itself (tasks, conflict, ctag left out): the same text.
  EXPECT_EQ(snapshot_json_of_store(store), snapshot_to_json(snapshot));

  // A value: later changes of the store do not reach it.
  store.lists.clear();
  store.tasks.clear();
  EXPECT_EQ(snapshot.lists.size(), 3u);
  EXPECT_EQ(snapshot.tasks.size(), 2u);

  const std::string json = snapshot_to_json(snapshot);
  const std::string prefix =
      "{\"revision\":" + std::to_string(snapshot.revision) +
      ",\"account\":{\"serverUrl\":\"https://dav.example/\",\"username\":\"alice\",\"principalUrl\":\"/p/alice/\","
      "\"homeUrl\":\"/c/alice/\",\"acceptInvalidCerts\":true},\"lists\":["
      "{\"id\":\"/dav.php/calendars/user/work/\",\"name\":\"Work\",\"color\":\"#ff0000\",\"order\":-3,\"readOnly\":false},"
      "{\"id\":\"/dav.php/calendars/user/home/\",\"name\":\"Home\",\"color\":null,\"order\":null,\"readOnly\":false},"
      "{\"id\":\"/dav.php/calendars/user/archive/\",\"name\":\"Archive\",\"color\":null,\"order\":null,\"readOnly\":true}"
      "],\"tasks\":[";
  EXPECT_EQ(json.substr(0, prefix.size()), prefix);
  std::string tasks;
  for (std::size_t i = 0; i < snapshot.tasks.size(); ++i) {
    if (i != 0) tasks += ',';
    append_task_json(tasks, snapshot.tasks[i]);
  }
  std::string conflict = "{\"id\":";
  append_json_string(conflict, a_href);
  conflict += ",\"listId\":\"/dav.php/calendars/user/work/\",\"mine\":";
  append_task_json(conflict, *snapshot.conflicts[0].mine);
  conflict += ",\"theirs\":";
  append_task_json(conflict, *snapshot.conflicts[0].theirs);
  conflict += ",\"at\":\"2025-03-01T08:00:00Z\"}";
  EXPECT_EQ(json.substr(prefix.size()),
            tasks + "],\"lastSync\":\"2025-03-01T08:15:00Z\",\"pending\":2,\"conflicts\":[" + conflict + "]}");
  EXPECT_TRUE(parse_json_strict(json).ok());
}

TEST(Snapshot, ShowsConflictsInTimeOrderAndHidesAwaitingOnes) {
  Store store = store_with_lists();
  auto add = [&](std::string uid, std::string at, bool awaiting) {
    const std::string href = href_in(kWork, uid);
    const std::string key = put_entry(store, href, kWork, vtodo(uid, uid));
    store.conflicts[key] = Conflict{href, std::string(kWork), std::move(at), std::nullopt, false, awaiting};
  };
  add("late", "2025-01-01T10:00:00Z", false);
  add("b", "2025-01-01T09:00:00Z", false);
  add("a", "2025-01-01T09:00:00Z", false);
  add("hidden", "2025-01-01T08:00:00Z", true);
  Snapshot snapshot = snapshot_of_store(store);
  std::vector<std::string> ids;
  for (const ConflictView& view : snapshot.conflicts) ids.push_back(view.id);
  EXPECT_EQ(ids, (std::vector<std::string>{href_in(kWork, "a"), href_in(kWork, "b"), href_in(kWork, "late")}));
  EXPECT_EQ(store.conflicts.size(), 4u);
}

// The store's snapshot text follows every change of its tasks, also when an earlier snapshot of the
// same store was written, and a copy of the store writes the same text as the store.
TEST(Snapshot, WrittenFromTheStoreFollowsEachChangeOfItsTasks) {
  ScopedClock clock(base_time());
  Store store = store_with_lists();
  put_entry(store, href_in(kWork, "a"), kWork, vtodo("a", "A"));
  put_entry(store, href_in(kWork, "b"), kWork, vtodo("b", "B"));
  const auto same_as_copy = [&] { return snapshot_json_of_store(store) == snapshot_to_json(snapshot_of_store(store)); };
  EXPECT_TRUE(same_as_copy());
  const std::string before = snapshot_json_of_store(store);
  EXPECT_EQ(snapshot_json_of_store(store), before);

  TaskPatch patch;
  patch.summary = "A renamed";
  ASSERT_TRUE(edit_task(store, href_in(kWork, "a"), patch).ok());
  EXPECT_NE(snapshot_json_of_store(store).find("A renamed"), std::string::npos);
  EXPECT_TRUE(same_as_copy());

  Store copy = store;
  put_entry(store, href_in(kWork, "c"), kWork, vtodo("c", "C"));
  EXPECT_TRUE(same_as_copy());
  EXPECT_EQ(snapshot_json_of_store(copy), snapshot_to_json(snapshot_of_store(copy)));
  EXPECT_EQ(snapshot_json_of_store(copy).find("\"C\""), std::string::npos);

  ASSERT_TRUE(tombstone_tasks(store, {href_in(kWork, "b")}).ok());
  EXPECT_EQ(snapshot_json_of_store(store).find("\"B\""), std::string::npos);
  store.tasks.clear();
  EXPECT_TRUE(same_as_copy());
}
