/*
 * Tests the snapshot built from a store. snapshot_of_store copies the store into a value,
 * snapshot_to_json writes that value, and snapshot_json_of_store writes the same text straight
 * from the store. The tests pin the exact JSON text and its key order, and check that list ctags
 * are left out and that pending counts tombstones. They also check that conflicts appear in time
 * order without the awaiting ones. Finally, the direct text must keep matching the copied snapshot
 * through edits, store copies, tombstoning, and a save and reload.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/clock.hpp"
#include "json/json_strict.hpp"
#include "json/json_text.hpp"
#include "model/task_json_text.hpp"
#include "store/cache_file.hpp"
#include "store/local_ops.hpp"
#include "store/server_ops.hpp"
#include "store/snapshot.hpp"
#include "store_fixtures.hpp"
#include "temp_folder.hpp"

using namespace tasks_core;
using namespace tasks_core::store_test;

TEST(Snapshot, OfASignedOutStoreIsTheEmptyText) {
  Store store;
  store.revision = 7;
  // A signed-out store still reports its revision, with a null account, empty arrays, a null
  // lastSync and zero pending.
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
  // The last two flags are false, so this conflict is neither waiting on a remote deletion nor
  // hidden as awaiting.
  store.conflicts[a] = Conflict{a_href, std::string(kWork), "2025-03-01T08:00:00Z", vtodo("a", "Mine"), false, false};

  Snapshot snapshot = snapshot_of_store(store);
  EXPECT_EQ(snapshot.revision, store.revision);
  EXPECT_EQ(snapshot.account, store.account);
  ASSERT_EQ(snapshot.lists.size(), 3u);
  // The ctag is dropped from the snapshot while color and order are copied.
  EXPECT_FALSE(snapshot.lists[0].ctag);
  EXPECT_EQ(snapshot.lists[0].color, "#ff0000");
  // Two tasks remain because the tombstoned "c" is not shown. Pending is 2, counting the modified
  // "b" and that tombstone.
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
  // Keys appear in a fixed order. Absent color and order are written as null, and the fixture's
  // Archive list is read-only.
  const std::string prefix =
      "{\"revision\":" + std::to_string(snapshot.revision) +
      ",\"account\":{\"serverUrl\":\"https://dav.example/\",\"username\":\"alice\",\"principalUrl\":\"/p/alice/\","
      "\"homeUrl\":\"/c/alice/\",\"acceptInvalidCerts\":true},\"lists\":["
      "{\"id\":\"/dav.php/calendars/user/work/"
      "\",\"name\":\"Work\",\"color\":\"#ff0000\",\"order\":-3,\"readOnly\":false},"
      "{\"id\":\"/dav.php/calendars/user/home/\",\"name\":\"Home\",\"color\":null,\"order\":null,\"readOnly\":false},"
      "{\"id\":\"/dav.php/calendars/user/archive/"
      "\",\"name\":\"Archive\",\"color\":null,\"order\":null,\"readOnly\":true}"
      "],\"tasks\":[";
  EXPECT_EQ(json.substr(0, prefix.size()), prefix);
  std::string tasks;
  // The expected task array is the snapshot's tasks written one by one, comma-separated, in the
  // snapshot's order.
  for (std::size_t i = 0; i < snapshot.tasks.size(); ++i) {
    if (i != 0) tasks += ',';
    append_task_json(tasks, snapshot.tasks[i]);
  }
  // A conflict view is written as id, listId, mine, theirs and at. The href goes through
  // append_json_string so any quoting matches.
  std::string conflict = "{\"id\":";
  append_json_string(conflict, a_href);
  conflict += ",\"listId\":\"/dav.php/calendars/user/work/\",\"mine\":";
  append_task_json(conflict, *snapshot.conflicts[0].mine);
  conflict += ",\"theirs\":";
  append_task_json(conflict, *snapshot.conflicts[0].theirs);
  conflict += ",\"at\":\"2025-03-01T08:00:00Z\"}";
  EXPECT_EQ(json.substr(prefix.size()),
            tasks + "],\"lastSync\":\"2025-03-01T08:15:00Z\",\"pending\":2,\"conflicts\":[" + conflict + "]}");
  // The whole text must also pass the strict JSON parser.
  EXPECT_TRUE(parse_json_strict(json).ok());
}

TEST(Snapshot, ShowsConflictsInTimeOrderAndHidesAwaitingOnes) {
  Store store = store_with_lists();
  auto add = [&](std::string uid, std::string at, bool awaiting) {
    const std::string href = href_in(kWork, uid);
    const std::string key = put_entry(store, href, kWork, vtodo(uid, uid));
    store.conflicts[key] = Conflict{href, std::string(kWork), std::move(at), std::nullopt, false, awaiting};
  };
  // Conflicts are ordered by time and then by id on ties: "a" and "b" share 09:00 and appear as a,
  // b, then "late". The awaiting one at 08:00 is hidden from the snapshot but stays in the store.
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
  // Compares the text written straight from the store with the text of a copied snapshot of it.
  const auto same_as_copy = [&] { return snapshot_json_of_store(store) == snapshot_to_json(snapshot_of_store(store)); };
  EXPECT_TRUE(same_as_copy());
  const std::string before = snapshot_json_of_store(store);
  // Writing twice without a change gives the same text.
  EXPECT_EQ(snapshot_json_of_store(store), before);

  TaskPatch patch;
  patch.summary = "A renamed";
  ASSERT_TRUE(edit_task(store, href_in(kWork, "a"), patch).ok());
  EXPECT_NE(snapshot_json_of_store(store).find("A renamed"), std::string::npos);
  EXPECT_TRUE(same_as_copy());

  // The copy is taken before "c" is added. Its own text still agrees with its own snapshot and
  // lacks "C", so the two stores do not share what is written.
  Store copy = store;
  put_entry(store, href_in(kWork, "c"), kWork, vtodo("c", "C"));
  EXPECT_TRUE(same_as_copy());
  EXPECT_EQ(snapshot_json_of_store(copy), snapshot_to_json(snapshot_of_store(copy)));
  EXPECT_EQ(snapshot_json_of_store(copy).find("\"C\""), std::string::npos);

  ASSERT_TRUE(tombstone_tasks(store, {href_in(kWork, "b")}).ok());
  // After tombstoning, "B" no longer appears in the text.
  EXPECT_EQ(snapshot_json_of_store(store).find("\"B\""), std::string::npos);
  // Even with the task records cleared, the direct text and the copied snapshot still agree.
  store.tasks.clear();
  EXPECT_TRUE(same_as_copy());
}

// The store keeps a small record per task and writes the snapshot from the entries' texts: the text
// is byte for byte the one written from whole tasks read from those texts (as the store kept them
// before), in the same order, on a store with every kind of task, and after the store is saved,
// loaded again and edited.
TEST(Snapshot, WrittenFromTheKeptTextsEqualsTheTextOfWholeTasks) {
  ScopedClock clock(base_time());
  Store store = store_with_lists();
  store.account = Account{"https://dav.example/", "alice", "/p/alice/", "/c/alice/", false};
  store.lists[1].ctag = "c-7";
  store.last_sync = "2025-03-01T08:00:00Z";
  // These lines exercise escaped text, non-ASCII categories, status, priority, date and date-time
  // values, sort order, a recurrence rule and two alarms, one relative to the end and one
  // absolute.
  const std::string full =
      "DESCRIPTION:Two lines\\nand a \"quote\" \\; and a comma\\, too\r\n"
      "STATUS:IN-PROCESS\r\nPRIORITY:3\r\nDUE:20250305T170000Z\r\nDTSTART;VALUE=DATE:20250301\r\n"
      "CATEGORIES:Home,Ünïcode ✓\r\nCREATED:20250101T080000Z\r\nLAST-MODIFIED:20250102T080000Z\r\n"
      "X-APPLE-SORT-ORDER:-12\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\n"
      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;RELATED=END:-PT15M\r\nEND:VALARM\r\n"
      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;VALUE=DATE-TIME:20250305T160000Z\r\nEND:VALARM\r\n";
  put_entry(store, href_in(kWork, "full"), kWork, vtodo("full", "Everything \u00e9", full), EntryState::Modified);
  put_entry(store, href_in(kWork, "child"), kWork, vtodo("child", "Child", parent_line("full")));
  put_entry(store, href_in(kHome, "done"), kHome,
            vtodo("done", "Done", "STATUS:COMPLETED\r\nCOMPLETED:20250228T100000Z\r\nDUE;VALUE=DATE:20250227\r\n"));
  put_entry(store, href_in(kHome, "floating"), kHome, vtodo("floating", "", "DUE:20250310T090000\r\n"),
            EntryState::Created, std::nullopt, 3);
  put_entry(store, "/dav.php/calendars/user/home/a%20b.ics", kHome, vtodo("a b", "Encoded href"));
  // Text that does not parse yields no task.
  put_entry(store, href_in(kHome, "broken"), kHome, "not a calendar");
  put_entry(store, href_in(kWork, "gone"), kWork, vtodo("gone", "Gone"));
  ASSERT_TRUE(tombstone_tasks(store, {href_in(kWork, "gone")}).ok());
  // A task waiting in a conflict with a deletion made elsewhere is written after the others.
  const std::string waiting_href = href_in(kWork, "waiting");
  // The true flag marks the conflict as waiting on a deletion made elsewhere, so its local text
  // becomes a task that has no entry of its own.
  store.conflicts[task_key(waiting_href)] =
      Conflict{waiting_href, std::string(kWork), "2025-03-01T07:00:00Z", vtodo("waiting", "Mine"), true, false};

  // Builds the expected text the other way: whole tasks parsed from each entry in the order of the
  // task records, then the waiting conflict's local task, marked pending, appended last.
  const auto whole_tasks_text = [](const Store& s) {
    Snapshot expected;
    expected.revision = s.revision;
    expected.account = s.account;
    expected.lists = s.lists;
    for (TaskList& list : expected.lists) list.ctag.reset();
    for (const auto& [key, record] : s.tasks.records()) {
      const Entry& entry = s.entries.at(key);
      auto task = task_from_entry(entry.href, entry.list_id, entry.ics, is_pending(entry));
      EXPECT_TRUE(task.ok()) << key;
      if (task.ok()) expected.tasks.push_back(std::move(task).value());
    }
    // The store holds exactly one conflict here, so the first one is the waiting conflict.
    const Conflict& conflict = s.conflicts.begin()->second;
    expected.tasks.push_back(task_from_entry(conflict.href, conflict.list_id, *conflict.local, true).value());
    expected.last_sync = s.last_sync;
    expected.pending = pending_count(s);
    expected.conflicts = sort_conflict_views(conflict_views(s));
    return snapshot_to_json(expected);
  };
  // Of seven entries, the unreadable one and the tombstoned "gone" have no record, which leaves
  // five.
  EXPECT_EQ(store.tasks.size(), 5u);
  const std::string text = snapshot_json_of_store(store);
  EXPECT_EQ(text, whole_tasks_text(store));
  EXPECT_EQ(text, snapshot_to_json(snapshot_of_store(store)));
  // TRIGGER -PT15M related to END becomes an offset of -900 seconds tied to the due date; the
  // absolute trigger becomes an "at" time in UTC.
  EXPECT_NE(text.find("\"reminders\":[{\"offset\":-900,\"related\":\"due\"},{\"at\":\"2025-03-05T16:00:00Z\"}]"),
            std::string::npos);

  const TempFolder dir;
  store.path = dir.path() / "tasks-cache.json";
  store.dirty = true;
  // The store is marked dirty before it is saved to the temporary folder, then opened again from
  // that file.
  ASSERT_TRUE(save_cache(store).ok());
  Store loaded = open_store(*store.path);
  loaded.revision = store.revision;
  EXPECT_EQ(snapshot_json_of_store(loaded), whole_tasks_text(loaded));
  TaskPatch patch;
  patch.summary = "Renamed";
  // An edit after reloading must keep the direct text equal to the whole-task text and show the
  // new title.
  ASSERT_TRUE(edit_task(loaded, href_in(kWork, "child"), patch).ok());
  EXPECT_EQ(snapshot_json_of_store(loaded), whole_tasks_text(loaded));
  EXPECT_NE(snapshot_json_of_store(loaded).find("\"Renamed\""), std::string::npos);
}
