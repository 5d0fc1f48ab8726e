/*
 * Tests the operations that change tasks in the local store: editing, adding, placing an entry,
 * walking a subtree, deleting with undo, and moving a tree to another list. Each test builds a
 * store from `store_with_lists` and `put_entry`, with the clock pinned by `ScopedClock`, then
 * calls one operation. It checks the entries, the task index, the version stamps, `revision`,
 * `dirty`, the history and the undo batches. Failure cases copy the store first and compare it
 * afterwards with `expect_same_store`, so a refused call must leave nothing changed.
 * `FamilyFixture` and `MoveFixture` add parent and child trees that span lists, including the
 * read-only Archive list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "base/clock.hpp"
#include "dates/dates.hpp"
#include "result_checks.hpp"
#include "store/history.hpp"
#include "store/local_ops.hpp"
#include "store_fixtures.hpp"

using namespace tasks_core;
using namespace tasks_core::store_test;
using std::chrono::seconds;

namespace {

// Counts the entries that `is_pending` selects, so that a test can compare the count after a
// delete and its undo with a snapshot taken before.
std::size_t pending_entries(const Store& store) {
  return static_cast<std::size_t>(
      std::count_if(store.entries.begin(), store.entries.end(), [](const auto& kv) { return is_pending(kv.second); }));
}

// 36 characters, hyphens at 8, 13, 18 and 23, version 4, upper-case hexadecimal digits elsewhere.
bool is_upper_uuid(const std::string& text) {
  // Index 14 is the first digit of the third group ("xxxxxxxx-xxxx-4xxx-…"), where a version-4
  // UUID carries a '4'. Any other length fails here, before the loop runs.
  if (text.size() != 36 || text[14] != '4') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    // Each of the four fixed positions must be a hyphen and every other position an upper-case
    // hexadecimal digit. A lower-case "a" therefore fails.
    if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// Parses the text into the caller's `holder`, so the returned pointer is valid only while `holder`
// lives and until the next call overwrites it. Returns null when the text does not parse or has no
// VTODO.
const Property* vtodo_property(const std::string& ics, std::string_view name, Component& holder) {
  auto calendar = parse_ical(ics);
  if (!calendar.ok()) return nullptr;
  holder = std::move(calendar).value();
  auto index = find_vtodo(holder);
  return index ? find_property(holder.components[*index], name) : nullptr;
}

// Each test gets a fresh store with its lists and a clock fixed at `base_time`. Stamps taken
// during a test therefore read 2025-03-01T08:15:00Z, as the check at 588 shows.
struct LocalOpsTest : ::testing::Test {
  Store store = store_with_lists();
  ScopedClock clock{base_time()};
};

}  // namespace

// ---- edit_task ----

TEST_F(LocalOpsTest, EditStampsTextMarksModifiedAndKeepsEtag) {
  // The entry starts with a LAST-MODIFIED in the past, so the edit's new stamp and the older
  // history version can both be told apart.
  const std::string href = href_in(kWork, "a");
  const std::string key = put_entry(store, href, kWork, vtodo("a", "A", "LAST-MODIFIED:20250101T080000Z\r\n"));
  // Stamps are taken by raising `next_version` and using the new value: starting from 7, the edit
  // gets 8 and leaves `next_version` at 8.
  store.next_version = 7;

  auto edited = edit_task(store, href, summary_patch("B"));
  ASSERT_TRUE(edited.ok()) << edited.error();
  EXPECT_EQ(edited->task.summary, "B");
  EXPECT_TRUE(edited->task.pending);
  EXPECT_FALSE(edited->advanced_to);

  const Entry& entry = store.entries.at(key);
  EXPECT_EQ(entry.state, EntryState::Modified);
  // The etag is kept, so the entry still points at the server object it will replace when pushed.
  EXPECT_EQ(entry.etag, "\"e1\"");
  EXPECT_EQ(entry.version, 8u);
  EXPECT_EQ(store.next_version, 8u);
  // One edit raises `revision` by one over the fixture's value.
  EXPECT_EQ(store.revision, 2u);
  EXPECT_TRUE(store.dirty);
  // The task index holds the same task that the edit returned.
  EXPECT_EQ(*store.tasks.find(key), edited->task);

  Component holder;
  const std::string stamp = utc_stamp(base_time());
  ASSERT_NE(vtodo_property(entry.ics, "LAST-MODIFIED", holder), nullptr);
  EXPECT_EQ(vtodo_property(entry.ics, "LAST-MODIFIED", holder)->value, stamp);
  EXPECT_EQ(vtodo_property(entry.ics, "DTSTAMP", holder)->value, stamp);
  // LAST-MODIFIED is set before DTSTAMP, which is appended after it.
  EXPECT_LT(entry.ics.find("LAST-MODIFIED"), entry.ics.find("DTSTAMP"));

  // The history holds the server's text as "earlier" and the edit as "here".
  auto listed = history_of(store, href);
  // The history lists the newest version first. The older version's time comes from the text's
  // LAST-MODIFIED: 20250101T080000Z becomes 2025-01-01T08:00:00Z.
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].source, VersionSource::Here);
  EXPECT_EQ(listed[0].task.summary, "B");
  EXPECT_EQ(listed[1].source, VersionSource::Earlier);
  EXPECT_EQ(listed[1].at, "2025-01-01T08:00:00Z");
}

TEST_F(LocalOpsTest, EditKeepsCreatedAndModifiedStates) {
  for (EntryState state : {EntryState::Created, EntryState::Modified}) {
    const std::string href = href_in(kWork, std::string(entry_state_name(state)));
    const std::string key = put_entry(store, href, kWork, vtodo("x", "X"), state, std::nullopt);
    ASSERT_TRUE(edit_task(store, href, summary_patch("Y")).ok());
    EXPECT_EQ(store.entries.at(key).state, state);
    EXPECT_FALSE(store.entries.at(key).etag);
  }
}

// An empty patch still counts as an edit: it re-stamps LAST-MODIFIED, marks the entry Modified and
// raises `revision`. It records no history for a task that had none.
TEST_F(LocalOpsTest, EmptyPatchRestampsButAddsNoVersion) {
  const std::string href = href_in(kWork, "a");
  const std::string key = put_entry(store, href, kWork, vtodo("a", "A", "LAST-MODIFIED:20240101T000000Z\r\n"));
  ASSERT_TRUE(edit_task(store, href, TaskPatch{}).ok());
  EXPECT_EQ(store.entries.at(key).state, EntryState::Modified);
  EXPECT_NE(store.entries.at(key).ics.find("LAST-MODIFIED:" + utc_stamp(base_time())), std::string::npos);
  EXPECT_EQ(store.revision, 2u);
  EXPECT_EQ(store.history.count(key), 0u);

  // With history whose last version has the current content, nothing is added either.
  clock.advance(seconds{1000});
  // A real change records two versions: the text as it was and the edit.
  ASSERT_TRUE(edit_task(store, href, summary_patch("B")).ok());
  ASSERT_EQ(store.history.at(key).size(), 2u);
  clock.advance(seconds{1000});
  // The third edit raises `revision` to 4 but adds no version, because the content equals the
  // newest one.
  ASSERT_TRUE(edit_task(store, href, TaskPatch{}).ok());
  EXPECT_EQ(store.history.at(key).size(), 2u);
  EXPECT_EQ(store.revision, 4u);
}

// The store holds one entry for each way an edit can fail: missing, tombstoned, read-only list,
// list not in the store, unreadable text, and a calendar with only an event.
TEST_F(LocalOpsTest, FailedEditChangesNothing) {
  put_entry(store, href_in(kWork, "a"), kWork, vtodo("a", "A"));
  put_entry(store, href_in(kWork, "dead"), kWork, vtodo("dead", "Dead"), EntryState::Deleted);
  put_entry(store, href_in(kArchive, "r"), kArchive, vtodo("r", "Read only"));
  put_entry(store, href_in("/gone/", "g"), "/gone/", vtodo("g", "Gone list"));
  put_entry(store, href_in(kWork, "bad"), kWork, "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\n");
  put_entry(store, href_in(kWork, "ev"), kWork, "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  // History is given to "a" so that a failed edit which wrote history would show in the
  // comparison.
  store.history[task_key(href_in(kWork, "a"))] = {
      Version{"2025-01-01T00:00:00Z", VersionSource::Here, vtodo("a", "A")}};

  // The patch also changes the summary, so a date checked only after applying it would leave the
  // changed title behind.
  TaskPatch bad_date;
  bad_date.summary = "changed first";
  bad_date.due = Patch<std::string>::set("2024-02-30");

  struct Case {
    std::string id;
    TaskPatch patch;
    std::string message;
    CoreError::Kind kind;
  };
  const Case cases[] = {
      {href_in(kWork, "nope"), summary_patch("x"), "This task no longer exists", CoreError::Kind::NotFound},
      {href_in(kWork, "dead"), summary_patch("x"), "This task no longer exists", CoreError::Kind::NotFound},
      {href_in("/gone/", "g"), summary_patch("x"), "This list no longer exists", CoreError::Kind::NotFound},
      {href_in(kArchive, "r"), summary_patch("x"), "\u201CArchive\u201D is read-only", CoreError::Kind::Invalid},
      {href_in(kWork, "ev"), summary_patch("x"), "the calendar object does not contain a task", CoreError::Kind::Model},
      {href_in(kWork, "a"), bad_date, "invalid date '2024-02-30'", CoreError::Kind::Model},
  };
  // Every case is compared with the same snapshot, so no failing call may leave even a partial
  // change.
  const Store before = store;
  for (const Case& c : cases) {
    const CoreError error = failure_of(edit_task(store, c.id, c.patch));
    EXPECT_EQ(error.kind, c.kind) << c.id;
    EXPECT_EQ(core_error_message(error), c.message) << c.id;
    expect_same_store(store, before);
  }
  // Checked apart from the table: its message comes from the parser, so only the error kinds are
  // compared.
  const CoreError unreadable = failure_of(edit_task(store, href_in(kWork, "bad"), summary_patch("x")));
  EXPECT_EQ(unreadable.kind, CoreError::Kind::Model);
  EXPECT_EQ(unreadable.model.kind, ModelError::Kind::InvalidIcal);
  expect_same_store(store, before);
}

// ---- add_task and put_local_entry ----

TEST_F(LocalOpsTest, AddChecksTitleBeforeList) {
  struct Case {
    std::string list;
    std::string summary;
    std::string message;
  };
  // The first case names a missing list with a blank title and expects the title error, which
  // shows the title is checked first. Tab, no-break space and ideographic space all count as
  // blank.
  const Case cases[] = {
      {"nope", "   ", "A task needs a title"},
      {std::string(kWork), "\t\u00A0\u3000", "A task needs a title"},  // Unicode white space
      {"nope", "T", "This list no longer exists"},
      {std::string(kArchive), "T", "\u201CArchive\u201D is read-only"},
  };
  const Store before = store;
  for (const Case& c : cases) {
    EXPECT_EQ(core_error_message(failure_of(add_task(store, c.list, new_task(c.summary)))), c.message) << c.list;
    expect_same_store(store, before);
  }

  // Valid title and list but an unreadable due date: the add still fails and stores nothing.
  NewTask bad = new_task("T");
  bad.due = "not a date";
  EXPECT_EQ(core_error_message(failure_of(add_task(store, kWork, bad))), "invalid date 'not a date'");
  expect_same_store(store, before);
}

// Starting from `next_version` 4, the new entry gets stamp 5.
TEST_F(LocalOpsTest, AddStoresACreatedObjectWithOneCreatedVersion) {
  store.next_version = 4;
  auto added = add_task(store, kWork, new_task("  Buy milk "));
  ASSERT_TRUE(added.ok()) << added.error();
  const Task& task = added.value();
  // The UID is a fresh upper-case UUID, and the resource name is that UUID plus ".ics" inside the
  // list's URL.
  EXPECT_TRUE(is_upper_uuid(task.uid)) << task.uid;
  EXPECT_EQ(task.id, std::string(kWork) + task.uid + ".ics");
  EXPECT_EQ(task.list_id, kWork);
  // Leading and trailing spaces of the title are trimmed.
  EXPECT_EQ(task.summary, "Buy milk");
  EXPECT_TRUE(task.pending);

  const Entry& entry = store.entries.at(task_key(task.id));
  EXPECT_EQ(entry.href, task.id);
  EXPECT_EQ(entry.state, EntryState::Created);
  EXPECT_FALSE(entry.etag);
  EXPECT_EQ(entry.version, 5u);
  EXPECT_EQ(store.revision, 2u);
  EXPECT_TRUE(store.dirty);

  auto listed = history_of(store, task.id);
  // A new task's history holds one Created version, timed at the clock.
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].source, VersionSource::Created);
  EXPECT_EQ(listed[0].at, "2025-03-01T08:15:00Z");
}

TEST_F(LocalOpsTest, AddWithoutRandomSourceFailsCleanly) {
  const Store before = store;
  // With a random source that always fails, no UUID can be drawn. The add reports Internal, and
  // the unchanged store shows the UUID is drawn before anything is written.
  ScopedRandom broken([](std::uint8_t*, std::size_t) { return false; });
  EXPECT_EQ(failure_of(add_task(store, kWork, new_task("T"))).kind, CoreError::Kind::Internal);
  expect_same_store(store, before);
}

// Which state `put_local_entry` gives depends on what was at the key. Nothing, a live entry, or a
// tombstone without etag gives Created with no etag. A tombstone with an etag gives Modified and
// keeps that etag, so the push replaces the server object.
TEST_F(LocalOpsTest, PutLocalEntryStates) {
  struct Case {
    std::string name;
    std::optional<Entry> before;
    EntryState state;
    std::optional<std::string> etag;
  };
  const std::string href = href_in(kWork, "p");
  // The old entry sits in Home with version 3. The checks below show that neither the list nor the
  // version is carried over.
  auto old = [&](EntryState state, std::optional<std::string> etag) {
    return Entry{href, std::string(kHome), std::move(etag), vtodo("p", "old"), state, 3};
  };
  const Case cases[] = {
      {"no entry", std::nullopt, EntryState::Created, std::nullopt},
      {"live synced", old(EntryState::Synced, "\"e\""), EntryState::Created, std::nullopt},
      {"tombstone without etag", old(EntryState::Deleted, std::nullopt), EntryState::Created, std::nullopt},
      {"tombstone with etag", old(EntryState::Deleted, "\"e\""), EntryState::Modified, "\"e\""},
  };
  for (const Case& c : cases) {
    // A fresh store per case, so the entries of one case cannot affect another.
    Store s = store_with_lists();
    if (c.before) s.entries[task_key(href)] = *c.before;
    const std::uint64_t revision = s.revision;
    const std::string key = put_local_entry(s, href, std::string(kWork), vtodo("p", "new"));
    EXPECT_EQ(key, task_key(href));
    const Entry& entry = s.entries.at(key);
    EXPECT_EQ(entry.state, c.state) << c.name;
    EXPECT_EQ(entry.etag, c.etag) << c.name;
    EXPECT_EQ(entry.list_id, kWork) << c.name;
    // Each case gets stamp 2, whatever version the old entry had.
    EXPECT_EQ(entry.version, 2u) << c.name;
    ASSERT_NE(s.tasks.find(key), nullptr) << c.name;
    EXPECT_EQ(s.tasks.find(key)->summary, "new");
    // `revision`, `dirty` and history are left to the caller: `put_local_entry` changes none of
    // them.
    EXPECT_EQ(s.revision, revision);
    EXPECT_FALSE(s.dirty);
    EXPECT_TRUE(s.history.empty());
  }
}

// ---- subtree_ids ----

TEST_F(LocalOpsTest, SubtreeIsBreadthFirstAcrossListsAndSurvivesCycles) {
  // Parent links go by UID and cross lists. p has c1 in Work and c2 in Home, and g is under c1.
  const std::string p = put_entry(store, href_in(kWork, "p"), kWork, vtodo("p", "P"));
  const std::string c1 = put_entry(store, href_in(kWork, "c1"), kWork, vtodo("c1", "C1", parent_line("p")));
  const std::string c2 = put_entry(store, href_in(kHome, "c2"), kHome, vtodo("c2", "C2", parent_line("p")));
  const std::string g = put_entry(store, href_in(kHome, "g"), kHome, vtodo("g", "G", parent_line("c1")));
  // Its parent UID "x" matches no task, so it never joins p's subtree.
  put_entry(store, href_in(kWork, "other"), kWork, vtodo("other", "Other", parent_line("x")));

  auto keys = subtree_ids(store, p);
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0], p);
  EXPECT_EQ((std::set<std::string>{keys[1], keys[2]}), (std::set<std::string>{c1, c2}));  // sibling order is free
  EXPECT_EQ(keys[3], g);

  EXPECT_EQ(subtree_ids(store, g), std::vector<std::string>{g});
  // A key with no entry still yields itself as the only member.
  const std::string unknown = task_key(href_in(kWork, "unknown"));
  EXPECT_EQ(subtree_ids(store, unknown), std::vector<std::string>{unknown});

  // A cycle of parent links, and a task that is its own parent.
  Store cyclic = store_with_lists();
  // a and b name each other as parent. The walk from a stops once both are taken, and a task that
  // is its own parent yields only itself.
  const std::string a = put_entry(cyclic, href_in(kWork, "a"), kWork, vtodo("a", "A", parent_line("b")));
  const std::string b = put_entry(cyclic, href_in(kWork, "b"), kWork, vtodo("b", "B", parent_line("a")));
  const std::string self = put_entry(cyclic, href_in(kWork, "s"), kWork, vtodo("s", "S", parent_line("s")));
  EXPECT_EQ(subtree_ids(cyclic, a), (std::vector<std::string>{a, b}));
  EXPECT_EQ(subtree_ids(cyclic, self), std::vector<std::string>{self});

  // Two tasks sharing a UID: the UID is expanded once.
  const std::string twin = put_entry(cyclic, href_in(kHome, "a"), kHome, vtodo("a", "A twin"));
  // The twin has UID "a" too but is no one's child, so the walk from a never reaches it.
  auto from_a = subtree_ids(cyclic, a);
  EXPECT_EQ(from_a.size(), 2u);
  EXPECT_EQ(std::count(from_a.begin(), from_a.end(), twin), 0);
}

// ---- tombstone_tasks and restore_deleted ----

namespace {

// Stamps are 0, 4, 5 and 0, and `next_version` is 10, so a delete of the whole tree stamps 11 to
// 14. The put_entry arguments after the text are the state, the etag and the version.
struct FamilyFixture : LocalOpsTest {
  // A parent in Work, a child in Work (created, no etag), a child in Home (modified) and a
  // grandchild in the read-only Archive list.
  std::string p = put_entry(store, href_in(kWork, "p"), kWork, vtodo("p", "P"), EntryState::Synced, "\"ep\"", 0);
  std::string c1 = put_entry(store, href_in(kWork, "c1"), kWork, vtodo("c1", "C1", parent_line("p")),
                             EntryState::Created, std::nullopt, 4);
  std::string c2 = put_entry(store, href_in(kHome, "c2"), kHome, vtodo("c2", "C2", parent_line("p")),
                             EntryState::Modified, "\"e2\"", 5);
  std::string g = put_entry(store, href_in(kArchive, "g"), kArchive, vtodo("g", "G", parent_line("c2")),
                            EntryState::Synced, "\"eg\"", 0);
  std::string unrelated = put_entry(store, href_in(kWork, "u"), kWork, vtodo("u", "U"));

  FamilyFixture() { store.next_version = 10; }
};

}  // namespace

TEST_F(FamilyFixture, DeletingAParentTombstonesTheWholeTreeAndUndoRestoresIt) {
  const Store before = store;
  // The first delete takes token 1 and moves `next_undo_token` on to 2.
  auto token = tombstone_tasks(store, {href_in(kWork, "p")});
  ASSERT_TRUE(token.ok()) << token.error();
  EXPECT_EQ(*token, 1u);
  EXPECT_EQ(store.next_undo_token, 2u);
  EXPECT_EQ(store.revision, before.revision + 1);
  EXPECT_TRUE(store.dirty);

  const UndoBatch& batch = store.undo.at(1);
  ASSERT_EQ(batch.size(), 4u);
  // The batch is in walk order: the parent first, the grandchild in Archive last.
  EXPECT_EQ(batch[0].first, p);
  EXPECT_EQ(batch[3].first, g);
  for (const auto& [key, saved] : batch) {
    EXPECT_EQ(saved, before.entries.at(key)) << key;  // as it was just before
    const Entry& now_entry = store.entries.at(key);
    EXPECT_EQ(now_entry.state, EntryState::Deleted);
    // Tombstones keep the etag and text, so the push can delete the exact server object.
    EXPECT_EQ(now_entry.etag, saved.etag);
    EXPECT_EQ(now_entry.ics, saved.ics);
    EXPECT_EQ(store.tasks.find(key), nullptr);
  }
  EXPECT_EQ(store.next_version, 14u);  // one stamp per key
  EXPECT_NE(store.tasks.find(unrelated), nullptr);
  // The four tombstones are the pending entries; the unrelated task stays live and indexed.
  EXPECT_EQ(pending_entries(store), 4u);

  // Undo restores every saved field but stamps anew: four more stamps take `next_version` from 14
  // to 18.
  ASSERT_TRUE(restore_deleted(store, 1).ok());
  for (const auto& key : {p, c1, c2, g}) {
    Entry expected = before.entries.at(key);
    const Entry& restored = store.entries.at(key);
    EXPECT_EQ(restored.state, expected.state) << key;
    EXPECT_EQ(restored.etag, expected.etag) << key;
    EXPECT_EQ(restored.ics, expected.ics) << key;
    EXPECT_EQ(restored.href, expected.href) << key;
    EXPECT_EQ(restored.list_id, expected.list_id) << key;
    EXPECT_GT(restored.version, 14u) << key;  // a fresh stamp, so an in-flight push notices
    ASSERT_NE(store.tasks.find(key), nullptr) << key;
    EXPECT_EQ(*store.tasks.find(key), *before.tasks.find(key)) << key;
  }
  EXPECT_EQ(store.next_version, 18u);
  EXPECT_EQ(pending_entries(store), pending_entries(before));
  // Delete and undo each raise `revision` by one.
  EXPECT_EQ(store.revision, before.revision + 2);
  EXPECT_TRUE(store.undo.empty());
  EXPECT_EQ(store.history, before.history);  // no version recorded

  // The token's batch is used up, so a second undo with it fails.
  EXPECT_EQ(core_error_message(failure_of(restore_deleted(store, 1))), "Nothing to undo");
}

TEST_F(FamilyFixture, UndoAfterThePushRecreatesObjectsWithoutEtags) {
  auto token = tombstone_tasks(store, {href_in(kWork, "p")});
  ASSERT_TRUE(token.ok());
  // The push deleted p and c2 on the server and removed their tombstones; c1 became live again.
  store.entries.erase(p);
  store.entries.erase(c2);
  put_entry(store, href_in(kWork, "c1"), kWork, vtodo("c1", "C1 from elsewhere"));

  // An entry gone from the store is recreated as Created without etag. A live entry is left as it
  // is. A remaining tombstone gets its saved state and etag back.
  ASSERT_TRUE(restore_deleted(store, *token).ok());
  for (const auto& key : {p, c2}) {
    const Entry& entry = store.entries.at(key);
    EXPECT_EQ(entry.state, EntryState::Created) << key;
    EXPECT_FALSE(entry.etag) << key;
    EXPECT_NE(store.tasks.find(key), nullptr) << key;
  }
  EXPECT_EQ(store.entries.at(c1).ics, vtodo("c1", "C1 from elsewhere"));  // a live entry is left alone
  EXPECT_EQ(store.entries.at(g).state, EntryState::Synced);               // a tombstone gets its old state
  EXPECT_EQ(store.entries.at(g).etag, "\"eg\"");
}

TEST_F(FamilyFixture, UndoOfATaskDeletedElsewhereMeanwhileBringsItBackAsAConflict) {
  auto token = tombstone_tasks(store, {href_in(kWork, "p")});
  ASSERT_TRUE(token.ok());
  const std::string text = store.entries.at(p).ics;
  // The push found p's object deleted elsewhere and removed its tombstone.
  store.entries.erase(p);
  // A saved state of Deleted stands for an object the push found deleted elsewhere.
  for (auto& [key, saved] : store.undo.at(*token)) {
    if (key == p) saved.state = EntryState::Deleted;
  }

  // Instead of an entry, p comes back as a conflict that records the remote deletion and holds the
  // local text.
  ASSERT_TRUE(restore_deleted(store, *token).ok());
  EXPECT_EQ(store.entries.count(p), 0u);  // nothing sent behind the other deletion's back
  ASSERT_EQ(store.conflicts.count(p), 1u);
  EXPECT_TRUE(store.conflicts.at(p).remote_deleted);
  EXPECT_EQ(store.conflicts.at(p).local, text);
  EXPECT_FALSE(store.conflicts.at(p).awaiting);
  EXPECT_NE(store.tasks.find(c1), nullptr);  // the rest of the batch comes back as usual
}

// What was written after the deletion was saved (a conflict settled on the server's text, an edit,
// a later deletion) is what an undo brings back: never the older text the batch saved.
TEST_F(FamilyFixture, UndoBringsBackTheNewestTextTheTaskHad) {
  // After the delete, the tombstone's text and etag are overwritten. The undo must bring back this
  // newer text, never the copy in the batch.
  const std::string newer = vtodo("p", "P, changed on both sides");
  struct Case {
    const char* what;
    bool pushed;  // the push deleted the object and removed the tombstone
    EntryState state;
    std::optional<std::string> etag;
  };
  const Case cases[] = {
      {"tombstone still there", false, EntryState::Modified, "\"ep2\""},
      {"object deleted by the push", true, EntryState::Created, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case works on its own copy of the fixture store.
    Store s = store;
    const std::uint64_t token = ok_value(tombstone_tasks(s, {href_in(kWork, "p")}));
    Entry& tombstone = s.entries.at(p);
    tombstone.ics = newer;
    tombstone.etag = "\"ep2\"";
    if (c.pushed) {
      // Called before the erase, so the newer text survives the tombstone's removal.
      keep_text_for_undo(s, p);
      s.entries.erase(p);
    }

    ASSERT_TRUE(restore_deleted(s, token).ok());
    const Entry& restored = s.entries.at(p);
    EXPECT_EQ(restored.ics, newer);
    // A tombstone that is still there comes back as Modified with the newer etag; an erased one
    // comes back as Created without etag.
    EXPECT_EQ(restored.state, c.state);
    EXPECT_EQ(restored.etag, c.etag);
    ASSERT_NE(s.tasks.find(p), nullptr);
    EXPECT_EQ(s.tasks.find(p)->summary, "P, changed on both sides");
  }
}

TEST_F(FamilyFixture, IdsAreCheckedInOrderAndKeysTakenOnce) {
  // c1 comes first, then p's subtree; c1 is not taken again there, and the duplicate id adds
  // nothing.
  auto token = tombstone_tasks(store, {href_in(kWork, "c1"), href_in(kWork, "p"), href_in(kWork, "c1")});
  ASSERT_TRUE(token.ok()) << token.error();
  const UndoBatch& batch = store.undo.at(*token);
  std::vector<std::string> keys;
  for (const auto& pair : batch) keys.push_back(pair.first);
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0], c1);
  EXPECT_EQ(keys[1], p);
  EXPECT_EQ(keys[2], c2);
  EXPECT_EQ(keys[3], g);
}

TEST_F(FamilyFixture, AFailedCheckTakesNoTokenAndChangesNothing) {
  const Store before = store;
  struct Case {
    std::vector<std::string> ids;
    std::string message;
  };
  // In the first case p is deletable but g is read-only, so the whole call fails and p stays live.
  // In the second case u exists but "nope" does not.
  const Case cases[] = {
      {{href_in(kWork, "p"), href_in(kArchive, "g")}, "\u201CArchive\u201D is read-only"},
      {{href_in(kWork, "u"), href_in(kWork, "nope")}, "This task no longer exists"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(core_error_message(failure_of(tombstone_tasks(store, c.ids))), c.message);
    expect_same_store(store, before);
  }
  // The failed calls took no token, so this first successful delete still gets token 1.
  EXPECT_EQ(ok_value(tombstone_tasks(store, {href_in(kWork, "u")})), 1u);
  // An empty list of ids still stores a batch under the next token.
  EXPECT_EQ(ok_value(tombstone_tasks(store, {})), 2u);
  EXPECT_TRUE(store.undo.at(2).empty());
  EXPECT_TRUE(restore_deleted(store, 2).ok());
}

TEST_F(LocalOpsTest, OnlyTheNewest20DeletionsCanBeUndone) {
  std::vector<std::string> hrefs;
  for (int i = 0; i < 21; ++i) {
    hrefs.push_back(href_in(kWork, "t" + std::to_string(i)));
    put_entry(store, hrefs.back(), kWork, vtodo("t" + std::to_string(i), "T"));
  }
  // Tokens run 1 to 21, one per delete, but only the newest 20 batches are kept.
  for (int i = 0; i < 21; ++i) EXPECT_EQ(ok_value(tombstone_tasks(store, {hrefs[i]})), std::uint64_t(i + 1));
  EXPECT_EQ(store.undo.size(), 20u);

  const Store before = store;
  // Token 1 was dropped as the oldest, and 99 was never handed out. Both fail with the same
  // not-found error.
  EXPECT_EQ(failure_of(restore_deleted(store, 1)), CoreError::not_found("Nothing to undo"));
  EXPECT_EQ(failure_of(restore_deleted(store, 99)), CoreError::not_found("Nothing to undo"));
  expect_same_store(store, before);  // an unknown token moves neither marker
  // Tokens 2 and 21, the oldest and newest kept, still undo.
  EXPECT_TRUE(restore_deleted(store, 2).ok());
  EXPECT_TRUE(restore_deleted(store, 21).ok());
}

// ---- move_subtree ----

namespace {

// p and its child c are synced in Work with etags, and each has one Here version so that the tests
// can check that history moves with its task.
struct MoveFixture : LocalOpsTest {
  std::string p_href = href_in(kWork, "p");
  std::string p = put_entry(store, p_href, kWork, vtodo("p", "P"), EntryState::Synced, "\"ep\"");
  std::string c =
      put_entry(store, href_in(kWork, "c"), kWork, vtodo("c", "C", parent_line("p")), EntryState::Synced, "\"ec\"");

  MoveFixture() {
    store.history[p] = {Version{"2025-01-01T00:00:00Z", VersionSource::Here, vtodo("p", "P")}};
    store.history[c] = {Version{"2025-01-01T00:00:00Z", VersionSource::Here, vtodo("c", "C", parent_line("p"))}};
  }
};

}  // namespace

// The Archive entry shows that a move to the task's own list returns success before the read-only
// check is reached.
TEST_F(MoveFixture, MovingToTheOwnListChangesNothing) {
  // Also in a read-only list: the own-list test comes before the list checks.
  put_entry(store, href_in(kArchive, "r"), kArchive, vtodo("r", "R"));
  const Store before = store;
  EXPECT_TRUE(move_subtree(store, p_href, kWork).ok());
  EXPECT_TRUE(move_subtree(store, href_in(kArchive, "r"), kArchive).ok());
  expect_same_store(store, before);
}

TEST_F(MoveFixture, FailedChecksChangeNothing) {
  put_entry(store, href_in(kArchive, "r"), kArchive, vtodo("r", "R"));
  put_entry(store, href_in(kWork, "bad"), kWork, "not a calendar");
  const Store before = store;
  struct Case {
    std::string id;
    std::string target;
    std::string message;
  };
  // The source's missing task and its read-only list are checked before the target. Only then are
  // a missing target and a read-only target checked.
  const Case cases[] = {
      {href_in(kWork, "nope"), std::string(kHome), "This task no longer exists"},
      {href_in(kArchive, "r"), "/nowhere/", "\u201CArchive\u201D is read-only"},  // the source first
      {p_href, "/nowhere/", "This list no longer exists"},
      {p_href, std::string(kArchive), "\u201CArchive\u201D is read-only"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(core_error_message(failure_of(move_subtree(store, c.id, c.target))), c.message) << c.id;
    expect_same_store(store, before);
  }
  // An object that does not read as a task is not moved.
  EXPECT_EQ(failure_of(move_subtree(store, href_in(kWork, "bad"), kHome)).kind, CoreError::Kind::Model);
  expect_same_store(store, before);
}

// The whole tree moves in one change, so `revision` rises by one.
TEST_F(MoveFixture, MovesTheTreeWithItsHistory) {
  const std::uint64_t revision = store.revision;
  ASSERT_TRUE(move_subtree(store, p_href, kHome).ok());
  EXPECT_EQ(store.revision, revision + 1);
  EXPECT_TRUE(store.dirty);

  // Each old entry becomes a tombstone that keeps its etag. Each new entry is Created in Home,
  // named after the UID, holds the same text, and takes over the history.
  for (const auto& [old_key, uid, etag] : {std::tuple{p, "p", "\"ep\""}, std::tuple{c, "c", "\"ec\""}}) {
    const Entry& old_entry = store.entries.at(old_key);
    EXPECT_EQ(old_entry.state, EntryState::Deleted) << uid;
    EXPECT_EQ(old_entry.etag, etag) << uid;
    EXPECT_EQ(store.tasks.find(old_key), nullptr);

    const std::string new_href = href_in(kHome, uid);
    const Entry& moved = store.entries.at(task_key(new_href));
    EXPECT_EQ(moved.href, new_href);
    EXPECT_EQ(moved.list_id, kHome);
    EXPECT_EQ(moved.state, EntryState::Created);
    EXPECT_FALSE(moved.etag);
    EXPECT_EQ(moved.ics, old_entry.ics);

    EXPECT_EQ(history_of(store, new_href).size(), 1u) << uid;
    EXPECT_TRUE(history_of(store, old_entry.href).empty()) << uid;
    EXPECT_EQ(store.history.count(old_key), 0u);
  }
  // The child kept its parent link: its parent moved with it.
  EXPECT_EQ(store.tasks.find(task_key(href_in(kHome, "c")))->parent_uid, "p");
}

// The conflict is re-keyed to the moved task's new href and list, and it keeps its local text.
TEST_F(MoveFixture, AConflictFollowsItsTaskToTheNewList) {
  store.conflicts[c] =
      Conflict{href_in(kWork, "c"), std::string(kWork), "2025-01-01T00:00:00Z", vtodo("c", "Mine"), false, true};
  ASSERT_TRUE(move_subtree(store, p_href, kHome).ok());
  EXPECT_EQ(store.conflicts.count(c), 0u);
  const Conflict& moved = store.conflicts.at(task_key(href_in(kHome, "c")));
  EXPECT_EQ(moved.href, href_in(kHome, "c"));
  EXPECT_EQ(moved.list_id, kHome);
  EXPECT_EQ(moved.local, vtodo("c", "Mine"));
  EXPECT_FALSE(moved.awaiting);  // the old object's copy will never be fetched
  EXPECT_EQ(store.conflicts.size(), 1u);
}

TEST_F(MoveFixture, UndoDoesNotBringBackATaskThatLivesOnElsewhere) {
  // The child's deletion came back (its object was changed elsewhere), then its parent moved it.
  auto token = tombstone_tasks(store, {href_in(kWork, "c")});
  ASSERT_TRUE(token.ok());
  store.entries.at(c).state = EntryState::Synced;
  reindex_entry(store, c);
  ASSERT_TRUE(move_subtree(store, p_href, kHome).ok());
  // The undo does not revive c at its old key, so the UID "c" stays on one live task: the one in
  // Home.
  ASSERT_TRUE(restore_deleted(store, *token).ok());
  EXPECT_EQ(store.entries.at(c).state, EntryState::Deleted);  // the move's tombstone stays
  EXPECT_EQ(store.tasks.keys_with_uid("c"), std::vector<std::string>{task_key(href_in(kHome, "c"))});
}

TEST_F(MoveFixture, ASubtaskMovedAloneLosesItsParentLinkUnlessTheParentIsThere) {
  const std::uint64_t revision = store.revision;
  // Home has no task with UID "p", so the moved child's parent link is dropped.
  ASSERT_TRUE(move_subtree(store, href_in(kWork, "c"), kHome).ok());
  const std::string moved = task_key(href_in(kHome, "c"));
  EXPECT_EQ(store.tasks.find(moved)->parent_uid, std::nullopt);
  // Dropping the link is an edit after the move, hence a rise of two in `revision` and a second,
  // newest Here version without the parent.
  EXPECT_EQ(store.revision, revision + 2);
  auto listed = history_of(store, href_in(kHome, "c"));
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].source, VersionSource::Here);
  EXPECT_EQ(listed[0].task.parent_uid, std::nullopt);

  // Into a list that holds a task with the parent's UID, the link stays.
  Store other = store_with_lists();
  put_entry(other, href_in(kWork, "c"), kWork, vtodo("c", "C", parent_line("p")));
  put_entry(other, href_in(kHome, "p-copy"), kHome, vtodo("p", "P copy"));
  const std::uint64_t other_revision = other.revision;
  ASSERT_TRUE(move_subtree(other, href_in(kWork, "c"), kHome).ok());
  EXPECT_EQ(other.tasks.find(task_key(href_in(kHome, "c")))->parent_uid, "p");
  EXPECT_EQ(other.revision, other_revision + 1);
}

TEST_F(LocalOpsTest, AnUnsafeUidNamesTheResourceWithAFreshUuid) {
  // A space, a slash, non-ASCII text, a percent sign and an empty UID all lead to a UUID resource
  // name. The UID inside the object stays unchanged.
  for (std::string uid : {"has space", "a/b", "caf\u00E9", "x%41", ""}) {
    Store s = store_with_lists();
    const std::string href = std::string(kWork) + "obj.ics";
    put_entry(s, href, kWork, vtodo(uid, "T"));
    ASSERT_TRUE(move_subtree(s, href, kHome).ok()) << uid;
    const Task* moved = nullptr;
    for (const auto& [key, task] : s.tasks) {
      if (task.list_id == kHome) moved = &task;
    }
    ASSERT_NE(moved, nullptr) << uid;
    EXPECT_EQ(moved->uid, uid);  // the object's UID is unchanged
    // Takes the text between the Home prefix and the 4-character ".ics" ending.
    const std::string name = moved->id.substr(kHome.size(), moved->id.size() - kHome.size() - 4);
    EXPECT_TRUE(is_upper_uuid(name)) << moved->id;
    EXPECT_EQ(moved->id, std::string(kHome) + name + ".ics");
  }
}

// Home already holds an entry named after p's UID, with its own edits and history, which the move
// must leave untouched.
TEST_F(MoveFixture, ANameTakenInTheTargetListGetsAFreshUuid) {
  // Another client made a copy of p in Home under the same name, with unpushed edits and history.
  const std::string copy_href = href_in(kHome, "p");
  const std::string copy =
      put_entry(store, copy_href, kHome, vtodo("p", "Copy with edits"), EntryState::Modified, "\"copy\"", 3);
  const std::vector<Version> copy_history{Version{"2025-02-01T00:00:00Z", VersionSource::Here, vtodo("p", "Copy")}};
  store.history[copy] = copy_history;
  const Entry copy_entry = store.entries.at(copy);

  ASSERT_TRUE(move_subtree(store, p_href, kHome).ok());
  EXPECT_EQ(store.entries.at(copy), copy_entry);
  EXPECT_EQ(store.history.at(copy), copy_history);
  EXPECT_EQ(store.tasks.find(copy)->summary, "Copy with edits");

  // The moved parent lives under a fresh name; its child under its own UID.
  std::vector<const Task*> moved_parents;
  for (const auto& [key, task] : store.tasks) {
    if (task.summary == "P") moved_parents.push_back(&task);
  }
  ASSERT_EQ(moved_parents.size(), 1u);
  const Task& moved = *moved_parents[0];
  EXPECT_EQ(moved.list_id, kHome);
  // The 36 characters after the Home prefix must be a fresh UUID, since the name "p" was taken.
  EXPECT_TRUE(is_upper_uuid(moved.id.substr(kHome.size(), 36))) << moved.id;
  EXPECT_EQ(store.entries.at(task_key(moved.id)).state, EntryState::Created);
  EXPECT_EQ(history_of(store, moved.id).size(), 1u);
  // The child's name in Home was free, so it keeps its UID-based name.
  EXPECT_EQ(store.entries.at(task_key(href_in(kHome, "c"))).state, EntryState::Created);
}

// On the way back, p's old key holds a tombstone with etag "ep". The move turns it into Modified
// with that etag, a replacement of the server object, while the Home copy becomes a tombstone.
TEST_F(MoveFixture, MovingAwayAndBackBecomesAReplacement) {
  ASSERT_TRUE(move_subtree(store, p_href, kHome).ok());
  ASSERT_TRUE(move_subtree(store, href_in(kHome, "p"), kWork).ok());
  const Entry& back = store.entries.at(p);
  EXPECT_EQ(back.state, EntryState::Modified);
  EXPECT_EQ(back.etag, "\"ep\"");
  EXPECT_EQ(back.list_id, kWork);
  EXPECT_EQ(store.entries.at(task_key(href_in(kHome, "p"))).state, EntryState::Deleted);
  EXPECT_EQ(history_of(store, p_href).size(), 1u);
  // The child came back too and is under its parent again.
  EXPECT_EQ(store.entries.at(c).state, EntryState::Modified);
  // The child returned the same way and still links to p.
  EXPECT_EQ(store.tasks.find(c)->parent_uid, "p");
}
