/*
 * Tests how a conflict between a local text and the server's entry is settled and how conflicts
 * are listed. Each ConflictTest starts with the server's text "Server" stored as an entry and a
 * conflict that keeps the local text "Mine" under the same task key. settle_conflict is then
 * called with Theirs, Mine or a Merge patch, and the test checks the entry, the task index, the
 * history, the revision and the dirty flag. A refused settlement must leave the whole store as it
 * was. conflict_views and sort_conflict_views are checked for which conflicts they show and in
 * what order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "result_checks.hpp"
#include "store/conflicts.hpp"
#include "store/history.hpp"
#include "store/local_ops.hpp"
#include "store_fixtures.hpp"

using namespace tasks_core;
using namespace tasks_core::store_test;

namespace {

// Builds a conflict for one href and list. An empty `local` stands for a local deletion, as the
// deletion tests below use it. Every conflict gets the same default time unless one is given.
Conflict make_conflict(std::string_view href, std::string_view list_id, std::optional<std::string> local,
                       std::string at = "2025-03-01T08:00:00Z") {
  Conflict conflict;
  conflict.href = std::string(href);
  conflict.list_id = std::string(list_id);
  conflict.local = std::move(local);
  conflict.at = std::move(at);
  return conflict;
}

// Wraps a patch in the Merge alternative so tests can pass it where a Resolution is expected.
Resolution merge(TaskPatch patch) { return Resolution{Resolution::Merge{std::move(patch)}}; }
const Resolution kTheirs{Resolution::Theirs{}};
const Resolution kMine{Resolution::Mine{}};

// The fixture's revision before any settlement is 1, so each single settlement is expected to
// leave it at 2.
struct ConflictTest : ::testing::Test {
  Store store = store_with_lists();
  ScopedClock clock{base_time()};
  const std::string href = href_in(kWork, "a");
  std::string key;

  void SetUp() override {
    // put_entry returns the key the entry is stored under. The conflict is filed under that same
    // key, which is how settle_conflict finds it from the href.
    key = put_entry(store, href, kWork, vtodo("a", "Server"));
    store.conflicts[key] = make_conflict(href, kWork, vtodo("a", "Mine"));
  }
};

}  // namespace

// ---- settle_conflict ----

TEST_F(ConflictTest, TheirsOnlyRemovesTheConflict) {
  // A copy is taken so the equality check below proves that Theirs left the server's entry
  // untouched.
  const Entry before = store.entries.at(key);
  ASSERT_TRUE(settle_conflict(store, href, kTheirs).ok());
  EXPECT_EQ(store.entries.at(key), before);
  EXPECT_TRUE(store.conflicts.empty());
  // Theirs raises the revision exactly once and marks the store for saving, even though no entry
  // changed.
  EXPECT_EQ(store.revision, 2u);
  EXPECT_TRUE(store.dirty);

  // A second settlement finds nothing.
  const CoreError again = failure_of(settle_conflict(store, href, kTheirs));
  EXPECT_EQ(again, CoreError::not_found("This conflict was already settled"));
  EXPECT_EQ(store.revision, 2u);
}

// A percent-encoded spelling of the same href still settles the conflict, because the lookup goes
// through the task key and not the raw string.
TEST_F(ConflictTest, TheIdIsMatchedByItsTaskKey) {
  const std::string encoded = std::string(kWork) + "%61.ics";  // "%61" is "a"
  EXPECT_TRUE(settle_conflict(store, encoded, kTheirs).ok());
  EXPECT_TRUE(store.conflicts.empty());
}

TEST_F(ConflictTest, MineWithATextReplacesTheEntryAndKeepsItsTag) {
  // With next_version at 4, the rewritten entry is expected to get version 5.
  store.next_version = 4;
  ASSERT_TRUE(settle_conflict(store, href, kMine).ok());
  const Entry& entry = store.entries.at(key);
  EXPECT_EQ(entry.ics, vtodo("a", "Mine"));
  EXPECT_EQ(entry.state, EntryState::Modified);
  // The server's tag from the fixture stays on the entry while its text is replaced by ours.
  EXPECT_EQ(entry.etag, "\"e1\"");
  EXPECT_EQ(entry.version, 5u);
  // The task index is rebuilt from the new text, and the task shows as pending because its entry
  // is Modified.
  EXPECT_EQ(store.tasks.find(key)->summary, "Mine");
  EXPECT_TRUE(store.tasks.find(key)->pending);
  EXPECT_TRUE(store.conflicts.empty());
  EXPECT_EQ(store.revision, 2u);
  EXPECT_TRUE(store.dirty);
  // The server's text is kept as the earlier version, ours as the newest.
  auto history = history_of(store, href);
  // history_of lists newest first, so index 0 is our text and index 1 the server's text seeded as
  // the earlier version.
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].task.summary, "Mine");
  EXPECT_EQ(history[0].source, VersionSource::Here);
  EXPECT_EQ(history[1].task.summary, "Server");
}

TEST_F(ConflictTest, MineOverATombstoneMakesItAModification) {
  // Turning the entry into a tombstone needs reindex_entry so that the task index drops the task
  // before Mine brings it back.
  store.entries.at(key).state = EntryState::Deleted;
  reindex_entry(store, key);
  ASSERT_TRUE(settle_conflict(store, href, kMine).ok());
  EXPECT_EQ(store.entries.at(key).state, EntryState::Modified);
  EXPECT_NE(store.tasks.find(key), nullptr);
}

TEST_F(ConflictTest, MineOverAnObjectNotYetCreatedKeepsItACreation) {
  // A Created entry with no tag stands for an object the server has never seen. Mine replaces its
  // text but keeps it Created.
  Entry& entry = store.entries.at(key);
  entry.state = EntryState::Created;
  entry.etag.reset();
  ASSERT_TRUE(settle_conflict(store, href, kMine).ok());
  EXPECT_EQ(store.entries.at(key).state, EntryState::Created);
  EXPECT_EQ(store.entries.at(key).ics, vtodo("a", "Mine"));
}

TEST_F(ConflictTest, MineWithoutAnEntryCreatesTheObjectAgain) {
  // With no entry and no task, Mine has nothing to replace and writes a fresh Created entry with
  // no tag.
  store.entries.clear();
  store.tasks.clear();
  ASSERT_TRUE(settle_conflict(store, href, kMine).ok());
  const Entry& entry = store.entries.at(key);
  EXPECT_EQ(entry.href, href);
  EXPECT_EQ(entry.state, EntryState::Created);
  EXPECT_FALSE(entry.etag);
  // No history is recorded, because there was no old text to seed an earlier version from.
  EXPECT_TRUE(store.history.empty());
  EXPECT_TRUE(store.conflicts.empty());
  EXPECT_EQ(store.revision, 2u);
}

// The local side is a deletion and there is nothing left to delete, so only the conflict goes.
// That still counts as one change.
TEST_F(ConflictTest, MineForADeletionWithoutAnEntryOnlyRemovesTheConflict) {
  store.entries.clear();
  store.tasks.clear();
  store.conflicts[key].local.reset();
  ASSERT_TRUE(settle_conflict(store, href, kMine).ok());
  EXPECT_TRUE(store.entries.empty());
  EXPECT_TRUE(store.conflicts.empty());
  EXPECT_EQ(store.revision, 2u);
  EXPECT_TRUE(store.dirty);
}

TEST_F(ConflictTest, MineForADeletionDeletesTheTaskWithItsSubtasks) {
  // The child names "a" as its parent, so deleting "a" has to tombstone the child too.
  const std::string child = put_entry(store, href_in(kWork, "c"), kWork, vtodo("c", "Child", parent_line("a")));
  store.conflicts[key].local.reset();
  ASSERT_TRUE(settle_conflict(store, href, kMine).ok());
  EXPECT_EQ(store.entries.at(key).state, EntryState::Deleted);
  EXPECT_EQ(store.entries.at(child).state, EntryState::Deleted);
  EXPECT_TRUE(store.tasks.empty());
  EXPECT_TRUE(store.conflicts.empty());
  EXPECT_EQ(store.revision, 2u);  // the deletion's raise only
  EXPECT_TRUE(store.dirty);
}

// Deleting a task that is already a tombstone keeps the entry as it was but still removes the
// conflict.
TEST_F(ConflictTest, MineForADeletionOfAnAlreadyDeletedTaskStands) {
  store.entries.at(key).state = EntryState::Deleted;
  reindex_entry(store, key);
  store.conflicts[key].local.reset();
  const Entry before = store.entries.at(key);
  ASSERT_TRUE(settle_conflict(store, href, kMine).ok());
  EXPECT_EQ(store.entries.at(key), before);
  EXPECT_TRUE(store.conflicts.empty());
  EXPECT_EQ(store.revision, 2u);
  EXPECT_TRUE(store.dirty);
}

// Every refused settlement leaves the store, its conflict included, as it was.
TEST_F(ConflictTest, RefusedSettlementsChangeNothing) {
  // Each case names a setup step that changes the store, a resolution and the exact error it must
  // give.
  struct Case {
    std::string name;
    std::function<void(Store&)> arrange;
    Resolution resolution;
    CoreError error;
  };
  TaskPatch bad_date;
  bad_date.due = Patch<std::string>::set("garbage");
  // These cases cover a bad merge patch, a read-only list, a vanished list, a deletion in a
  // read-only list and a re-creation in a read-only list.
  const std::vector<Case> cases = {
      {"merge with an unreadable date", [](Store&) {}, merge(bad_date),
       CoreError::from_model(ModelError::invalid_date("garbage"))},
      {"mine in a read-only list", [&](Store& s) { s.lists[0].read_only = true; }, kMine,
       CoreError::invalid("\u201CWork\u201D is read-only")},
      {"mine in a vanished list", [&](Store& s) { s.lists.erase(s.lists.begin()); }, kMine,
       CoreError::not_found("This list no longer exists")},
      {"mine for a deletion in a read-only list",
       [&](Store& s) {
         // lists[0] is the list whose name the expected error quotes, which is the conflict's
         // list.
         s.lists[0].read_only = true;
         s.conflicts[key].local.reset();
       },
       kMine, CoreError::invalid("\u201CWork\u201D is read-only")},
      {"mine without an entry in a read-only list",
       [&](Store& s) {
         s.lists[0].read_only = true;
         s.entries.clear();
         s.tasks.clear();
       },
       kMine, CoreError::invalid("\u201CWork\u201D is read-only")},
  };
  // Each case works on its own copy of the fixture store, so one case's setup cannot leak into the
  // next.
  for (const Case& c : cases) {
    Store s = store;
    c.arrange(s);
    // The snapshot is taken after the setup step, so only what settle_conflict itself does is
    // compared.
    const Store before = s;
    const CoreError error = failure_of(settle_conflict(s, href, c.resolution));
    EXPECT_EQ(error, c.error) << c.name;
    expect_same_store(s, before);
    // The conflict must still be there so the user can try again.
    EXPECT_EQ(s.conflicts.count(key), 1u) << c.name;
  }
}

// A merge is an ordinary edit followed by the settlement, so the revision goes from 1 to 3.
TEST_F(ConflictTest, MergeEditsTheTaskAndRemovesTheConflict) {
  TaskPatch patch;
  patch.summary = "Merged";
  ASSERT_TRUE(settle_conflict(store, href, merge(patch)).ok());
  EXPECT_EQ(store.tasks.find(key)->summary, "Merged");
  EXPECT_EQ(store.entries.at(key).state, EntryState::Modified);
  EXPECT_TRUE(store.conflicts.empty());
  EXPECT_EQ(store.revision, 3u);  // the edit and the settlement
}

// A deletion's conflict settled by keeping the task: a later undo of that deletion gives back the
// decision, not the text the deletion took.
TEST_F(ConflictTest, AnUndoAfterTheSettlementGivesBackTheDecision) {
  // Undo slot 1 stands for an earlier deletion and holds the entry as it was then, with the text
  // "Server".
  store.undo[1] = {{key, store.entries.at(key)}};
  store.conflicts[key].local.reset();
  TaskPatch patch;
  patch.summary = "Merged";
  ASSERT_TRUE(settle_conflict(store, href, merge(patch)).ok());
  // The task is deleted again after the merge kept it, and the next line lets that deletion reach
  // the server.
  ASSERT_TRUE(tombstone_tasks(store, {href}).ok());
  store.entries.erase(key);  // the deletion reached the server
  store.tasks.erase(key);
  // Restoring slot 1 must bring back the merged text rather than the snapshot's "Server". Because
  // the entry is gone, the task returns as a new Created object.
  ASSERT_TRUE(restore_deleted(store, 1).ok());
  EXPECT_EQ(store.tasks.find(key)->summary, "Merged");
  EXPECT_EQ(store.entries.at(key).state, EntryState::Created);
}

// ---- conflict_views ----

TEST_F(ConflictTest, ViewsShowBothSidesAndLeaveOutWhatCannotBeCompared) {
  // Besides the fixture's conflict, this adds four more, each missing something that the views
  // must handle.
  const std::string gone = href_in(kWork, "gone");
  const std::string waiting = href_in(kWork, "waiting");
  const std::string broken = href_in(kWork, "broken");
  const std::string deleted_there = href_in(kWork, "deleted-there");
  put_entry(store, broken, kWork, vtodo("broken", "Server broken"));
  put_entry(store, waiting, kWork, vtodo("waiting", "W"));
  // "gone" has neither an entry nor a local text, so there is nothing on either side to show.
  store.conflicts[task_key(gone)] = make_conflict(gone, kWork, std::nullopt);  // neither side
  Conflict awaiting = make_conflict(waiting, kWork, vtodo("waiting", "Mine W"));
  // A conflict marked awaiting is left out of the views entirely.
  awaiting.awaiting = true;
  store.conflicts[task_key(waiting)] = awaiting;
  // The local text does not parse, so the view shows only the server's side.
  store.conflicts[task_key(broken)] = make_conflict(broken, kWork, std::string("not a calendar"));
  Conflict remote = make_conflict(deleted_there, kHome, vtodo("deleted-there", "Mine D"));
  // No entry was put for this href, so the view shows only our side, under the conflict's own
  // list.
  remote.remote_deleted = true;
  store.conflicts[task_key(deleted_there)] = remote;

  // Three of the five conflicts are shown. All of them share the default time, so the sort falls
  // back to the id.
  std::vector<ConflictView> views = sort_conflict_views(conflict_views(store));
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(views[0].id, href);
  EXPECT_EQ(views[0].mine->summary, "Mine");
  // A conflict's own side is shown as not pending, unlike a task whose entry is modified.
  EXPECT_FALSE(views[0].mine->pending);
  EXPECT_EQ(views[0].theirs->summary, "Server");

  EXPECT_EQ(views[1].id, broken);
  EXPECT_FALSE(views[1].mine);
  EXPECT_EQ(views[1].theirs->summary, "Server broken");

  EXPECT_EQ(views[2].id, deleted_there);
  EXPECT_EQ(views[2].list_id, kHome);
  EXPECT_EQ(views[2].mine->list_id, kHome);
  EXPECT_FALSE(views[2].theirs);
}

TEST(ConflictViews, SortByTimeThenIdInByteOrder) {
  // Builds a view with no task on either side; only the id and the time take part in sorting.
  auto view = [](std::string id, std::string at) {
    return ConflictView{std::move(id), "/l/", std::nullopt, std::nullopt, std::move(at)};
  };
  const std::vector<ConflictView> sorted = sort_conflict_views({
      view("/b", "2025-01-01T10:00:00Z"),
      view("/b", "2025-01-01T09:00:00Z"),
      view("/a", "2025-01-01T10:00:00Z"),
      view("/\xC3\xA9", "2025-01-01T09:00:00Z"),
      view("/Z", "2025-01-01T09:00:00Z"),
      view("/a", "2025-01-01T09:00:00"),
  });
  std::vector<std::string> order;
  // Each label is the hour, then the id, then a prime mark for the one time written without a zone
  // (19 characters long).
  for (const ConflictView& v : sorted) order.push_back(v.at.substr(11, 2) + v.id + (v.at.size() == 19 ? "'" : ""));
  // The zoneless time is a prefix of "…09:00:00Z" and so comes first. "/Z" sorts before "/b"
  // because uppercase letters are lower in byte order. The non-ASCII id sorts after both because
  // its first byte is above 0x7F.
  EXPECT_EQ(order, (std::vector<std::string>{"09/a'", "09/Z", "09/b", "09/\xC3\xA9", "10/a", "10/b"}));
}
