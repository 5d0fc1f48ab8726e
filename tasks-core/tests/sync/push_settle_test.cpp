// Settling a write by the server's copy of its object: own writes are recognised by content, only
// a real difference becomes a conflict (shown at once), and a move takes a conflict or a leftover
// copy along.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "store/cache_copy.hpp"
#include "store/conflicts.hpp"
#include "store/history.hpp"
#include "store/local_ops.hpp"
#include "store/remote_merge.hpp"
#include "sync/push_memory.hpp"
#include "sync/push_merge.hpp"
#include "sync/push_settle.hpp"

using namespace tasks_core;

namespace {

const std::string kList = "/cal/alice/work/";
const std::string kOther = "/cal/alice/home/";
const std::string kHref = "/cal/alice/work/t1.ics";

std::string text(const std::string& summary, const std::string& extra = "") {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:t1\r\nSUMMARY:" + summary + "\r\n" + extra +
         "END:VTODO\r\nEND:VCALENDAR\r\n";
}

Store store_with(EntryState state, std::optional<std::string> etag) {
  Store store;
  store.lists.push_back(TaskList{kList, "Work", std::nullopt, std::nullopt, false, "7"});
  store.lists.push_back(TaskList{kOther, "Home", std::nullopt, std::nullopt, false, "3"});
  store.entries[task_key(kHref)] = Entry{kHref, kList, std::move(etag), text("Mine"), state, 5};
  reindex_entry(store, task_key(kHref));
  store.next_version = 10;
  return store;
}

PendingChange change_of(const Store& store, const std::string& key = task_key(kHref)) {
  const Entry& entry = store.entries.at(key);
  return PendingChange{key, entry.href, entry.ics, "Mine", entry.etag, entry.version, entry.state};
}

// The server stores the change pending under `key`, answering with `tag`.
void stored(Store& store, const std::string& key, std::optional<std::string> tag) {
  std::vector<std::string> notices;
  merge_outcome(store, change_of(store, key), PutOutcome::stored(std::move(tag)), notices);
}

enum class Copy { Gone, SameTag, Sent, SentRewritten, Unsure, Theirs };

struct SettleRow {
  const char* name;
  EntryState sent;
  Copy copy;
  bool unsure_deletion;  // memory: this key's deletion may have gone through
  bool deleted_meanwhile;
  Settled settled;
  std::optional<EntryState> after;  // none: the entry is removed
  std::optional<std::string> etag_after;
  std::optional<std::string> summary_after;  // of the entry's text
  bool conflict;
  bool conflict_has_local;
  bool remote_deleted;
};
void PrintTo(const SettleRow& row, std::ostream* out) { *out << row.name; }

std::optional<FetchedObject> copy_of(Copy copy) {
  switch (copy) {
    case Copy::Gone:
      return std::nullopt;
    case Copy::SameTag:
      return FetchedObject{kHref, text("Base"), "\"e1\""};
    case Copy::Sent:
      return FetchedObject{kHref, text("Mine"), "\"e2\""};
    case Copy::SentRewritten:  // the same task, stored in another form
      return FetchedObject{kHref,
                           "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nSUMMARY:Mine\r\nUID:t1\r\nEND:VTODO\r\n"
                           "END:VCALENDAR\r\n",
                           "\"e2\""};
    case Copy::Unsure:
      return FetchedObject{kHref, text("Earlier of mine"), "\"e2\""};
    case Copy::Theirs:
      return FetchedObject{kHref, text("Theirs"), "\"e3\""};
  }
  return std::nullopt;
}

class SettleByCopyTest : public ::testing::TestWithParam<SettleRow> {};

TEST_P(SettleByCopyTest, FollowsTheServersCopy) {
  const SettleRow& row = GetParam();
  ScopedClock clock(std::chrono::system_clock::time_point(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1}));
  Store store =
      store_with(row.sent, row.sent == EntryState::Created ? std::nullopt : std::optional<std::string>("\"e1\""));
  const PendingChange change = change_of(store);
  if (row.deleted_meanwhile) {
    Entry& entry = store.entries.at(change.key);
    entry.state = EntryState::Deleted;
    entry.version = 9;
    reindex_entry(store, change.key);
  }
  PushMemory memory;
  memory.unsure_texts[change.key] = {text("Earlier of mine")};
  if (row.unsure_deletion) memory.unsure_deletions.insert(change.key);
  const std::uint64_t revision = store.revision;

  EXPECT_EQ(settle_by_copy(store, change, copy_of(row.copy), memory), row.settled);

  auto it = store.entries.find(change.key);
  if (row.after) {
    ASSERT_NE(it, store.entries.end());
    EXPECT_EQ(it->second.state, *row.after);
    EXPECT_EQ(it->second.etag, row.etag_after);
    if (row.summary_after) {
      EXPECT_NE(it->second.ics.find("SUMMARY:" + *row.summary_after), std::string::npos);
    }
  } else {
    EXPECT_EQ(it, store.entries.end());
  }
  auto conflict = store.conflicts.find(change.key);
  ASSERT_EQ(conflict != store.conflicts.end(), row.conflict);
  if (row.conflict) {
    EXPECT_FALSE(conflict->second.awaiting);  // shown at once
    EXPECT_EQ(conflict->second.local.has_value(), row.conflict_has_local);
    if (row.conflict_has_local) {
      EXPECT_EQ(*conflict->second.local, text("Mine"));
    }
    EXPECT_EQ(conflict->second.remote_deleted, row.remote_deleted);
    EXPECT_EQ(conflict_views(store).size(), 1u);
  }
  EXPECT_EQ(store.revision, row.settled == Settled::Untouched ? revision : revision + 1);
}

const auto D = EntryState::Deleted;
const auto C = EntryState::Created;
const auto M = EntryState::Modified;
const auto S = EntryState::Synced;
const std::string E1 = "\"e1\"";
const std::string E2 = "\"e2\"";
const std::string E3 = "\"e3\"";

INSTANTIATE_TEST_SUITE_P(
    Rows, SettleByCopyTest,
    ::testing::Values(
        SettleRow{
            "DeletionFoundGoneIsDone", D, Copy::Gone, false, false, Settled::Done, {}, {}, {}, false, false, false},
        SettleRow{"DeletionFoundUntouchedIsSentAgain",
                  D,
                  Copy::SameTag,
                  false,
                  false,
                  Settled::Untouched,
                  D,
                  E1,
                  {},
                  false,
                  false,
                  false},
        SettleRow{"DeletionOfAnObjectHoldingOurTextTakesItsTag",
                  D,
                  Copy::Sent,
                  false,
                  false,
                  Settled::Resend,
                  D,
                  E2,
                  {},
                  false,
                  false,
                  false},
        SettleRow{"DeletionOfAnObjectChangedElsewhereIsAConflict", D, Copy::Theirs, false, false, Settled::Conflict, S,
                  E3, "Theirs", true, false, false},
        SettleRow{"CreationFoundNowhereIsSentAgain",
                  C,
                  Copy::Gone,
                  false,
                  false,
                  Settled::Untouched,
                  C,
                  {},
                  {},
                  false,
                  false,
                  false},
        SettleRow{"CreationThatWentThrough", C, Copy::Sent, false, false, Settled::Done, S, E2, "Mine", false, false,
                  false},
        SettleRow{"CreationThatWentThroughRewritten", C, Copy::SentRewritten, false, false, Settled::Done, S, E2,
                  "Mine", false, false, false},
        SettleRow{"CreationOfWhichAnEarlierTextWentThrough", C, Copy::Unsure, false, false, Settled::Resend, M, E2,
                  "Mine", false, false, false},
        SettleRow{"CreationChangedElsewhereIsAConflict", C, Copy::Theirs, false, false, Settled::Conflict, S, E3,
                  "Theirs", true, true, false},
        SettleRow{"EditRefusedSpuriouslyIsSentAgain", M, Copy::SameTag, false, false, Settled::Untouched, M, E1, "Mine",
                  false, false, false},
        SettleRow{"EditThatWentThrough", M, Copy::Sent, false, false, Settled::Done, S, E2, "Mine", false, false,
                  false},
        SettleRow{"EditOfWhichAnEarlierTextWentThrough", M, Copy::Unsure, false, false, Settled::Resend, M, E2, "Mine",
                  false, false, false},
        SettleRow{"EditChangedElsewhereIsAConflict", M, Copy::Theirs, false, false, Settled::Conflict, S, E3, "Theirs",
                  true, true, false},
        SettleRow{"EditOfAnObjectDeletedElsewhere",
                  M,
                  Copy::Gone,
                  false,
                  false,
                  Settled::Conflict,
                  {},
                  {},
                  {},
                  true,
                  true,
                  true},
        SettleRow{"EditOfAnObjectOurOwnDeletionRemoved",
                  M,
                  Copy::Gone,
                  true,
                  false,
                  Settled::Resend,
                  C,
                  {},
                  "Mine",
                  false,
                  false,
                  false},
        SettleRow{"EditDeletedMeanwhileAndChangedElsewhere", M, Copy::Theirs, false, true, Settled::Conflict, S, E3,
                  "Theirs", true, false, false},
        SettleRow{"EditDeletedMeanwhileThatWentThrough",
                  M,
                  Copy::Sent,
                  false,
                  true,
                  Settled::Resend,
                  D,
                  E2,
                  {},
                  false,
                  false,
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SameWrittenContent, TellsOwnTextsFromOthers) {
  EXPECT_TRUE(same_written_content(text("A"), text("A")));
  EXPECT_TRUE(same_written_content(text("A", "LAST-MODIFIED:20260101T000000Z\r\n"),
                                   "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nLAST-MODIFIED:20260101T000000Z\r\nSUMMARY:A\r\n"
                                   "UID:t1\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"));
  EXPECT_FALSE(same_written_content(text("A"), text("B")));
  EXPECT_FALSE(same_written_content(text("A", "LAST-MODIFIED:20260101T000000Z\r\n"),
                                    text("A", "LAST-MODIFIED:20260101T000001Z\r\n")));
  EXPECT_FALSE(same_written_content(text("A"), text("A", "X-APPLE-SORT-ORDER:3\r\n")));
  EXPECT_FALSE(same_written_content("garbage", "garbage "));
}

// A completion refused because the object changed elsewhere, while the task was moved meanwhile:
// the other side goes with the moved task, and the old object is deleted under the copy's tag.
// A creation whose outcome no look could settle, found gone later: perhaps stored and deleted
// elsewhere since, so never created again behind such a deletion's back.
TEST(SettleByCopy, AnUnsettledCreationFoundGoneLaterWaitsInAConflict) {
  Store store = store_with(EntryState::Created, std::nullopt);
  const PendingChange change = change_of(store);
  PushMemory memory;
  memory.unsure_texts[change.key] = {change.ics};
  memory.unsettled_creations.insert(change.key);

  EXPECT_EQ(settle_by_copy(store, change, std::nullopt, memory), Settled::Conflict);
  EXPECT_EQ(store.entries.count(change.key), 0u);
  ASSERT_EQ(store.conflicts.count(change.key), 1u);
  EXPECT_TRUE(store.conflicts.at(change.key).remote_deleted);
  EXPECT_EQ(store.conflicts.at(change.key).local, change.ics);
  EXPECT_EQ(conflict_views(store).size(), 1u);
}

// The creation of a moved task that carries another client's change, found gone at a later look
// that still leaves it unsettled (its list's changes show it was stored since): the conflict between
// both texts becomes one with that deletion, the user's text its side, and nothing is sent again.
TEST(SettleByCopy, AnUnsettledMovedCreationFoundDeletedShowsTheDeletion) {
  Store store = store_with(EntryState::Created, std::nullopt);
  Entry& entry = store.entries.at(task_key(kHref));
  entry.ics = text("Mine", "DESCRIPTION:theirs\r\n");
  reindex_entry(store, task_key(kHref));
  store.conflicts[task_key(kHref)] = Conflict{kHref, kList, "2026-01-01T00:00:00Z", text("Mine"), false, false};
  const PendingChange change = change_of(store);
  PushMemory memory;
  memory.unsure_texts[change.key] = {change.ics};
  memory.unsettled_creations.insert(change.key);

  EXPECT_EQ(settle_by_copy(store, change, std::nullopt, memory), Settled::Conflict);
  EXPECT_EQ(store.entries.count(change.key), 0u);
  const std::vector<ConflictView> shown = conflict_views(store);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(shown[0].theirs.has_value());
  ASSERT_TRUE(shown[0].mine.has_value());
  EXPECT_EQ(shown[0].mine->summary, "Mine");
  EXPECT_EQ(shown[0].mine->description, "");
}

// A deletion that finds its object gone was not the one that removed it (unless its own answer
// was lost): an undo of it must not bring the task back behind the other deletion's back.
TEST(SettleByCopy, ADeletionFoundDoneElsewhereMarksItsUndo) {
  for (const bool own_answer_lost : {false, true}) {
    Store store = store_with(EntryState::Deleted, "\"e1\"");
    const PendingChange change = change_of(store);
    store.undo[1] = {{change.key, Entry{kHref, kList, "\"e1\"", text("Mine"), EntryState::Synced, 0}}};
    PushMemory memory;
    if (own_answer_lost) memory.unsure_deletions.insert(change.key);

    EXPECT_EQ(settle_by_copy(store, change, std::nullopt, memory), Settled::Done);
    EXPECT_EQ(store.entries.count(change.key), 0u);
    EXPECT_EQ(store.undo.at(1).front().second.state, own_answer_lost ? EntryState::Synced : EntryState::Deleted);
  }
}

TEST(SettleByCopy, AChangeElsewhereGoesWithATaskMovedMeanwhile) {
  Store store = store_with(EntryState::Modified, "\"e1\"");
  const PendingChange change = change_of(store);
  const std::string moved_href = kOther + "t1.ics";
  Entry& old_entry = store.entries.at(change.key);
  old_entry.state = EntryState::Deleted;
  old_entry.version = 9;
  reindex_entry(store, change.key);
  store.entries[task_key(moved_href)] = Entry{moved_href, kOther, std::nullopt, text("Mine"), EntryState::Created, 9};
  reindex_entry(store, task_key(moved_href));

  PushMemory memory;
  EXPECT_EQ(settle_by_copy(store, change, FetchedObject{kHref, text("Theirs"), "\"e3\""}, memory), Settled::Conflict);

  EXPECT_EQ(store.entries.at(change.key).state, EntryState::Deleted);
  EXPECT_EQ(store.entries.at(change.key).etag, "\"e3\"");
  const Entry& moved = store.entries.at(task_key(moved_href));
  EXPECT_EQ(moved.state, EntryState::Created);
  EXPECT_EQ(moved.ics, text("Theirs"));
  EXPECT_GT(moved.version, 9u);
  const Conflict& conflict = store.conflicts.at(task_key(moved_href));
  EXPECT_EQ(conflict.href, moved_href);
  EXPECT_EQ(conflict.local, text("Mine"));
  EXPECT_EQ(store.conflicts.count(change.key), 0u);
  EXPECT_EQ(store.tasks.keys_with_uid("t1").size(), 1u);

  // The old object's deletion under the copy's tag is this program's own: finding it gone (its
  // answer lost) is no deletion elsewhere, and the moved task keeps the carried content.
  PendingChange again = change;
  again.state = EntryState::Deleted;
  again.version = store.entries.at(change.key).version;
  again.etag = "\"e3\"";
  remember_unsure_write(memory, again);
  EXPECT_EQ(settle_by_copy(store, again, std::nullopt, memory), Settled::Done);
  EXPECT_EQ(store.entries.count(change.key), 0u);
  EXPECT_EQ(store.entries.at(task_key(moved_href)).ics, text("Theirs"));
  EXPECT_FALSE(store.conflicts.at(task_key(moved_href)).remote_deleted);
}

// The content of a changed old object went with its moved task, and the user then deleted the
// moved task before the server had it. The old object is found gone though this program's deletion
// of it never went through: another client deleted it, and an undo brings the task back in a
// conflict with that deletion, never silently.
TEST(SettleByCopy, AnOldObjectGoneAfterItsMovedTaskWasDeletedIsADeletionElsewhere) {
  Store store = store_with(EntryState::Modified, "\"e1\"");
  const PendingChange change = change_of(store);
  const std::string moved_href = kOther + "t1.ics";
  store.entries.at(change.key).state = EntryState::Deleted;
  store.entries.at(change.key).version = 9;
  reindex_entry(store, change.key);
  store.entries[task_key(moved_href)] = Entry{moved_href, kOther, std::nullopt, text("Mine"), EntryState::Created, 9};
  reindex_entry(store, task_key(moved_href));
  PushMemory memory;
  ASSERT_EQ(settle_by_copy(store, change, FetchedObject{kHref, text("Theirs"), "\"e3\""}, memory), Settled::Conflict);
  auto token = tombstone_tasks(store, {moved_href});
  ASSERT_TRUE(token.ok());

  PendingChange again = change;
  again.state = EntryState::Deleted;
  again.version = store.entries.at(change.key).version;
  again.etag = "\"e3\"";
  EXPECT_EQ(settle_by_copy(store, again, std::nullopt, memory), Settled::Done);
  ASSERT_TRUE(restore_deleted(store, *token).ok());
  auto conflict = store.conflicts.find(task_key(moved_href));
  ASSERT_NE(conflict, store.conflicts.end());
  EXPECT_TRUE(conflict->second.remote_deleted);
}

// A synced parent task "p" stored under `href`.
void add_parent(Store& store, const std::string& href) {
  store.entries[task_key(href)] = Entry{
      href,
      kList,
      "\"p1\"",
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:p\r\nSUMMARY:Parent\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
      EntryState::Synced,
      0};
  reindex_entry(store, task_key(href));
}

// A subtask standing in a conflict that holds the user's text is moved away from its parent's list:
// the move takes the parent link from both sides, and the user's side stays the user's newest
// text, so when the old object's deletion then meets another change made elsewhere, the conflict
// that goes with the moved task still holds the user's text, not the server's side the move edited.
TEST(SettleByCopy, AMovedSubtaskInAConflictKeepsTheUsersText) {
  const std::string parent_href = kList + "p.ics";
  const std::string moved_href = kOther + "t1.ics";
  const std::string key = task_key(kHref);
  Store store = store_with(EntryState::Synced, "\"e2\"");
  add_parent(store, parent_href);
  store.entries.at(key).ics = text("Base", "RELATED-TO:p\r\nDESCRIPTION:theirs\r\n");
  reindex_entry(store, key);
  const std::string mine = text("Mine", "RELATED-TO:p\r\n");
  store.history[key] = {Version{"2026-01-01T00:00:00Z", VersionSource::Here, mine},
                        Version{"2026-01-01T00:01:00Z", VersionSource::Elsewhere, store.entries.at(key).ics}};
  store.conflicts[key] = Conflict{kHref, kList, "2026-01-01T00:01:00Z", mine, false, false};

  ASSERT_TRUE(move_subtree(store, kHref, kOther).ok());
  const std::string moved_key = task_key(moved_href);
  ASSERT_EQ(store.conflicts.count(moved_key), 1u);
  PushMemory memory;
  const FetchedObject again{kHref, text("Base", "RELATED-TO:p\r\nDESCRIPTION:theirs again\r\n"), "\"e3\""};
  EXPECT_EQ(settle_by_copy(store, change_of(store), again, memory), Settled::Conflict);

  const auto shown = conflict_views(store);
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_TRUE(shown[0].mine && shown[0].theirs);
  EXPECT_EQ(shown[0].mine->summary, "Mine");
  EXPECT_FALSE(shown[0].mine->parent_uid.has_value());
  EXPECT_EQ(shown[0].theirs->description, "theirs again");
  EXPECT_EQ(shown[0].theirs->list_id, kOther);
}

// A conflict holds an older text of the user's while the user writes newer ones on the server's
// side; the task is moved to another list (away from its parent's list, or with its parent), and
// the old object's deletion meets a further change made elsewhere. The conflict that goes with the
// moved task holds the user's newest text: the older one stays in the history, never the newest.
TEST(SettleByCopy, AMovedTaskInAConflictKeepsTheNewestTextTheUserWrote) {
  for (const bool leaves_parent : {false, true}) {
    SCOPED_TRACE(leaves_parent ? "moved away from its parent" : "no parent");
    ScopedClock clock(std::chrono::system_clock::time_point(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1}));
    const std::string parent_href = kList + "p.ics";
    const std::string key = task_key(kHref);
    const std::string link = leaves_parent ? "RELATED-TO:p\r\n" : "";
    Store store = store_with(EntryState::Synced, "\"e2\"");
    add_parent(store, parent_href);
    store.entries.at(key).ics = text("Older", link + "DESCRIPTION:theirs\r\n");
    reindex_entry(store, key);
    const std::string older = text("Older", link);
    store.history[key] = {Version{"2026-01-01T00:00:00Z", VersionSource::Here, older},
                          Version{"2026-01-01T00:01:00Z", VersionSource::Elsewhere, store.entries.at(key).ics}};
    store.conflicts[key] = Conflict{kHref, kList, "2026-01-01T00:01:00Z", older, false, false};

    TaskPatch newer;
    newer.summary = "Newer";
    ASSERT_TRUE(edit_task(store, kHref, newer).ok());
    stored(store, key, "\"e3\"");
    TaskPatch newest;
    newest.summary = "Newest";
    ASSERT_TRUE(edit_task(store, kHref, newest).ok());
    ASSERT_TRUE(move_subtree(store, kHref, kOther).ok());

    PushMemory memory;
    const FetchedObject again{kHref, text("Newer", link + "DESCRIPTION:theirs again\r\n"), "\"e4\""};
    EXPECT_EQ(settle_by_copy(store, change_of(store), again, memory), Settled::Conflict);
    const auto shown = conflict_views(store);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_TRUE(shown[0].mine && shown[0].theirs);
    EXPECT_EQ(shown[0].mine->summary, "Newest");
    EXPECT_EQ(shown[0].theirs->description, "theirs again");
  }
}

// The old object of a task being moved is found deleted elsewhere: the move does not bring it back
// behind that deletion's back; the moved task waits in a conflict. So too when the old object was
// a creation whose answer never came: it may have been stored and deleted elsewhere since, and
// when a change made there went with the move before and the user has settled that conflict since.
TEST(SettleByCopy, AMoveWhoseOldObjectWasDeletedElsewhereWaitsInAConflict) {
  const std::string moved_href = kOther + "t1.ics";
  enum class Old { Held, UnsureCreation, CarriedAndSettled };
  for (const Old old : {Old::Held, Old::UnsureCreation, Old::CarriedAndSettled}) {
    const bool unsure_creation = old == Old::UnsureCreation;
    SCOPED_TRACE(unsure_creation    ? "a creation without answer"
                 : old == Old::Held ? "an object the server had"
                                    : "an object whose change went with the move, its conflict settled");
    Store store = store_with(EntryState::Deleted, unsure_creation ? std::nullopt : std::optional("\"e1\""));
    const PendingChange change = change_of(store);
    store.entries[task_key(moved_href)] = Entry{moved_href, kOther, std::nullopt, text("Mine"), EntryState::Created, 9};
    reindex_entry(store, task_key(moved_href));
    PushMemory memory;
    if (old == Old::CarriedAndSettled) memory.carried_keys.insert(change.key);
    if (unsure_creation) {
      PendingChange creation = change;
      creation.state = EntryState::Created;
      remember_unsure_write(memory, creation);
      memory.unsettled_creations.insert(change.key);
    }

    EXPECT_EQ(settle_by_copy(store, change, std::nullopt, memory), Settled::Conflict);
    EXPECT_TRUE(store.entries.empty());
    ASSERT_EQ(store.conflicts.count(task_key(moved_href)), 1u);
    const Conflict& conflict = store.conflicts.at(task_key(moved_href));
    EXPECT_TRUE(conflict.remote_deleted);
    EXPECT_EQ(conflict.local, text("Mine"));
  }
  const PendingChange change = change_of(store_with(EntryState::Deleted, "\"e1\""));

  // When this deletion's own answer was lost, the object is gone as the move wanted: the move is
  // done, as a plain deletion would be, and the moved task is created in its new list.
  Store own = store_with(EntryState::Deleted, "\"e1\"");
  own.entries[task_key(moved_href)] = Entry{moved_href, kOther, std::nullopt, text("Mine"), EntryState::Created, 9};
  reindex_entry(own, task_key(moved_href));
  own.undo[1] = {{change.key, Entry{kHref, kList, "\"e1\"", text("Mine"), EntryState::Synced, 0}}};
  PushMemory memory;
  memory.unsure_deletions.insert(change.key);
  EXPECT_EQ(settle_by_copy(own, change, std::nullopt, memory), Settled::Done);
  EXPECT_TRUE(own.conflicts.empty());
  EXPECT_EQ(own.entries.count(change.key), 0u);
  ASSERT_EQ(own.entries.count(task_key(moved_href)), 1u);
  EXPECT_EQ(own.entries.at(task_key(moved_href)).state, EntryState::Created);
  EXPECT_EQ(own.undo.at(1)[0].second.state, EntryState::Synced);  // not deleted elsewhere

  // A task moved while it showed a conflict (the other client's text carried as its content, the
  // user's in the conflict), whether the move itself carried that text or the conflict stood
  // before: the deletion becomes the conflict's server side, the user's text stays its side, and
  // the moved task is not created behind the deletion's back.
  for (const bool carried : {false, true}) {
    SCOPED_TRACE(carried ? "the move carried the other client's text" : "the conflict stood before the move");
    Store shown = store_with(EntryState::Deleted, "\"e1\"");
    shown.entries[task_key(moved_href)] =
        Entry{moved_href, kOther, std::nullopt, text("Theirs"), EntryState::Created, 9};
    reindex_entry(shown, task_key(moved_href));
    shown.conflicts[task_key(moved_href)] =
        Conflict{moved_href, kOther, "2026-01-01T00:00:00Z", text("Mine"), false, false};
    PushMemory fresh;
    if (carried) fresh.carried_keys.insert(change.key);
    EXPECT_EQ(settle_by_copy(shown, change, std::nullopt, fresh), Settled::Conflict);
    EXPECT_TRUE(shown.entries.empty());
    const Conflict& kept = shown.conflicts.at(task_key(moved_href));
    EXPECT_TRUE(kept.remote_deleted);
    EXPECT_EQ(kept.local, text("Mine"));
    EXPECT_EQ(conflict_views(shown).size(), 1u);
  }
}

// The user's deletion meets a change made elsewhere; the user writes on the server's side and
// undoes the deletion, so both sides of the conflict hold that text (a run would end it). Another
// client then deletes the task and the user moves it to another list. Whether that deletion meets
// the move's deletion of the old object, or the moved copy after its creation, the moved task
// waits in a conflict with it that a run leaves shown, never created over it unseen. Only when the
// old object's deletion lost its own answer is the move simply done: gone is what it wanted.
TEST(SettleByCopy, AMoveOfATaskWhoseConflictSidesAgreeMeetsADeletionElsewhere) {
  enum class Met { OldObject, OldObjectOwnAnswerLost, CreationAnswerLost, CreationStored };
  struct Case {
    const char* what;
    bool edit_sent;  // the user's text reached the server before the task was moved
    Met met;
    bool waits;  // the moved task waits in a conflict with the deletion
  };
  const Case cases[] = {
      {"the old object found gone", true, Met::OldObject, true},
      {"the old object found gone, the user's text not sent yet", false, Met::OldObject, true},
      {"the old object's deletion lost its answer", true, Met::OldObjectOwnAnswerLost, false},
      {"the moved copy found gone after its creation lost its answer", true, Met::CreationAnswerLost, true},
      {"the moved copy found gone by a run after its creation was stored", true, Met::CreationStored, true},
  };
  const std::string key = task_key(kHref);
  const std::string moved_key = task_key(kOther + "t1.ics");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store store = store_with(EntryState::Synced, "\"e1\"");
    auto first = tombstone_tasks(store, {kHref});
    ASSERT_TRUE(first.ok());
    PushMemory memory;
    const FetchedObject theirs{kHref, text("Mine", "DESCRIPTION:of theirs\r\n"), "\"e2\""};
    ASSERT_EQ(settle_by_copy(store, change_of(store), theirs, memory), Settled::Conflict);
    TaskPatch newer;
    newer.summary = "Newer";
    ASSERT_TRUE(edit_task(store, kHref, newer).ok());
    ASSERT_TRUE(restore_deleted(store, *first).ok());
    auto shown = conflict_views(store);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_TRUE(shown[0].mine && shown[0].theirs);
    ASSERT_EQ(shown[0].mine->summary, "Newer");
    ASSERT_EQ(shown[0].theirs->summary, "Newer");
    if (c.edit_sent) stored(store, key, "\"e3\"");
    ASSERT_TRUE(move_subtree(store, kHref, kOther).ok());

    if (c.met == Met::OldObject || c.met == Met::OldObjectOwnAnswerLost) {
      if (c.met == Met::OldObjectOwnAnswerLost) memory.unsure_deletions.insert(key);
      EXPECT_EQ(settle_by_copy(store, change_of(store, key), std::nullopt, memory),
                c.waits ? Settled::Conflict : Settled::Done);
    } else {
      stored(store, key, std::nullopt);  // the old object's deletion went through
      const PendingChange creation = change_of(store, moved_key);
      if (c.met == Met::CreationAnswerLost) {
        remember_unsure_write(memory, creation);
        memory.unsettled_creations.insert(moved_key);
        EXPECT_EQ(settle_by_copy(store, creation, std::nullopt, memory), Settled::Conflict);
      } else {
        stored(store, moved_key, "\"e4\"");
      }
    }
    apply_remote_objects(store, kOther, {}, {}, "4");  // a run: the new list holds nothing

    EXPECT_EQ(store.entries.count(key), 0u);
    shown = conflict_views(store);
    if (c.waits) {
      EXPECT_EQ(store.entries.count(moved_key), 0u);
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].id, kOther + "t1.ics");
      ASSERT_TRUE(shown[0].mine.has_value());
      EXPECT_EQ(shown[0].mine->summary, "Newer");
      EXPECT_FALSE(shown[0].theirs.has_value());
    } else {
      ASSERT_EQ(store.entries.count(moved_key), 1u);
      EXPECT_EQ(store.entries.at(moved_key).state, EntryState::Created);
    }
  }
}

// A conflict already open keeps the user's text when a newer conflict comes from a text the user did
// not write (the server's side it showed): the object changed elsewhere again, the edit found it
// gone, or it was found deleted elsewhere and the user's deletion then undone. A newer text of the
// user's replaces it.
TEST(SettleByCopy, AConflictNeverLosesTheUsersTextToANewerOne) {
  enum class Newer { ChangedElsewhere, EditFoundGone, UndoneAfterDeletionElsewhere };
  for (const Newer newer : {Newer::ChangedElsewhere, Newer::EditFoundGone, Newer::UndoneAfterDeletionElsewhere}) {
    for (const bool edited_since : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(newer)) + (edited_since ? ", edited since" : ", not edited since"));
      Store store = store_with(EntryState::Modified, "\"e1\"");
      const std::string key = task_key(kHref);
      store.history[key] = {Version{"2026-01-01T00:00:00Z", VersionSource::Here, text("First mine")},
                            Version{"2026-01-01T00:01:00Z", VersionSource::Elsewhere, text("Mine")}};
      if (edited_since)
        store.history[key].push_back(Version{"2026-01-01T00:02:00Z", VersionSource::Here, text("Mine")});
      store.conflicts[key] = Conflict{kHref, kList, "2026-01-01T00:01:00Z", text("First mine"), false, false};

      PushMemory memory;
      if (newer == Newer::ChangedElsewhere) {
        EXPECT_EQ(settle_by_copy(store, change_of(store), FetchedObject{kHref, text("Theirs"), "\"e3\""}, memory),
                  Settled::Conflict);
      } else if (newer == Newer::EditFoundGone) {
        std::vector<std::string> notices;
        merge_outcome(store, change_of(store), PutOutcome::gone(), notices);
      } else {
        auto token = tombstone_tasks(store, {kHref});
        ASSERT_TRUE(token.ok());
        EXPECT_EQ(settle_by_copy(store, change_of(store), std::nullopt, memory), Settled::Done);
        ASSERT_TRUE(restore_deleted(store, *token).ok());
      }
      ASSERT_EQ(store.conflicts.count(key), 1u);
      EXPECT_EQ(store.conflicts.at(key).local, edited_since ? text("Mine") : text("First mine"));
      EXPECT_EQ(store.conflicts.at(key).remote_deleted, newer != Newer::ChangedElsewhere);
    }
  }
}

// The user's text stands in a conflict, or is an edit not sent yet; the user deletes the task, and
// the deletion meets another change made elsewhere: the conflict then sets the deletion against the
// server's copy, which brings the task back. Undoing that deletion (at once, or after deleting the
// task again, even once that deletion is done on the server and the object's history gone with it)
// gives the conflict back the user's text: it is never lost with the deletion, and never becomes
// the task's text unseen. Should the user have written on the server's side while the conflict
// stood, that newer text is the one given back, not the older one the conflict held.
TEST(SettleByCopy, UndoingADeletionThatMetAChangeGivesTheConflictBackTheUsersText) {
  enum class Again { No, Here, OnServer };
  struct Case {
    const char* what;
    bool held_by_conflict;   // else an edit not sent yet
    bool written_on_theirs;  // the user wrote on the server's side while the conflict stood
    Again again;
  };
  const Case cases[] = {
      {"held by a conflict, undone at once", true, false, Again::No},
      {"held by a conflict, deleted again, then the first deletion undone", true, false, Again::Here},
      {"held by a conflict, deleted again on the server, then the first deletion undone", true, false, Again::OnServer},
      {"not sent yet, deleted again on the server, then the first deletion undone", false, false, Again::OnServer},
      {"held by a conflict, written on the server's side before the deletion, undone at once", true, true, Again::No},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store store = store_with(c.held_by_conflict ? EntryState::Synced : EntryState::Modified, "\"e1\"");
    const std::string key = task_key(kHref);
    if (c.held_by_conflict) {
      store.entries.at(key).ics = text("Base", "DESCRIPTION:first of theirs\r\n");
      reindex_entry(store, key);
      store.history[key] = {Version{"2026-01-01T00:00:00Z", VersionSource::Here, text("Mine")},
                            Version{"2026-01-01T00:01:00Z", VersionSource::Elsewhere, store.entries.at(key).ics}};
      store.conflicts[key] = Conflict{kHref, kList, "2026-01-01T00:01:00Z", text("Mine"), false, false};
    } else {
      store.history[key] = {Version{"2026-01-01T00:00:00Z", VersionSource::Here, text("Mine")}};
    }
    if (c.written_on_theirs) {
      TaskPatch newer;
      newer.summary = "Newer";
      ASSERT_TRUE(edit_task(store, kHref, newer).ok());
    }
    store.path = "tasks-cache.json";  // the saver's copy is only taken, never written here
    store.dirty = true;
    CacheCopy saved_copy;
    ASSERT_TRUE(saved_copy.update(store));

    auto first = tombstone_tasks(store, {kHref});
    ASSERT_TRUE(first.ok());
    PushMemory memory;
    const FetchedObject theirs{kHref, text("Base", "DESCRIPTION:second of theirs\r\n"), "\"e2\""};
    ASSERT_EQ(settle_by_copy(store, change_of(store), theirs, memory), Settled::Conflict);
    if (c.again != Again::No) {
      ASSERT_TRUE(tombstone_tasks(store, {kHref}).ok());
    }
    if (c.again == Again::OnServer) {
      std::vector<std::string> notices;
      merge_outcome(store, change_of(store), PutOutcome::stored(std::nullopt), notices);
      ASSERT_EQ(store.entries.count(key), 0u);
      ASSERT_TRUE(saved_copy.update(store));  // the saver drops the history of an object gone
    }
    ASSERT_TRUE(restore_deleted(store, *first).ok());

    const auto shown = conflict_views(store);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_TRUE(shown[0].mine.has_value());
    EXPECT_EQ(shown[0].mine->summary, c.written_on_theirs ? "Newer" : "Mine");
    ASSERT_TRUE(shown[0].theirs.has_value());
    EXPECT_EQ(shown[0].theirs->description, "second of theirs");
    const Task* task = store.tasks.find(key);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->description, "second of theirs");  // the user's text waits in the conflict only
  }
}

// The other client's change the deletion in `two_own_texts` met.
const FetchedObject kTheirs{kHref, text("Base", "DESCRIPTION:second of theirs\r\n"), "\"e2\""};

// The user's text "Mine" stands in a conflict; the user deletes the task, the deletion meets a
// change made elsewhere (kTheirs), the user writes "Newer" on the server's side while that conflict
// stands, then undoes the deletion: the conflict sets the older text against the newer one.
void two_own_texts(Store& store, PushMemory& memory) {
  store = store_with(EntryState::Synced, "\"e1\"");
  const std::string key = task_key(kHref);
  store.entries.at(key).ics = text("Base", "DESCRIPTION:first of theirs\r\n");
  reindex_entry(store, key);
  store.history[key] = {Version{"2026-01-01T00:00:00Z", VersionSource::Here, text("Mine")},
                        Version{"2026-01-01T00:01:00Z", VersionSource::Elsewhere, store.entries.at(key).ics}};
  store.conflicts[key] = Conflict{kHref, kList, "2026-01-01T00:01:00Z", text("Mine"), false, false};
  auto first = tombstone_tasks(store, {kHref});
  ASSERT_TRUE(first.ok());
  ASSERT_EQ(settle_by_copy(store, change_of(store), kTheirs, memory), Settled::Conflict);
  TaskPatch newer;
  newer.summary = "Newer";
  ASSERT_TRUE(edit_task(store, kHref, newer).ok());
  ASSERT_TRUE(restore_deleted(store, *first).ok());
}

// The conflict of two texts of the user's (two_own_texts). The edit is sent, and its answer is
// lost or refused with 412: the server's copy is gone, deleted elsewhere. The conflict becomes one
// with that deletion, the user's newest text its side (the older one stays in the history), and
// nothing is created again behind the deletion's back.
TEST(SettleByCopy, AnEditFoundGoneTurnsTheConflictIntoADeletionElsewhere) {
  for (const bool answer_lost : {true, false}) {
    SCOPED_TRACE(answer_lost ? "answer lost" : "refused with 412");
    Store store;
    PushMemory memory;
    ASSERT_NO_FATAL_FAILURE(two_own_texts(store, memory));
    const std::string key = task_key(kHref);
    auto shown = conflict_views(store);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_TRUE(shown[0].mine && shown[0].theirs);
    ASSERT_EQ(shown[0].mine->summary, "Mine");
    ASSERT_EQ(shown[0].theirs->summary, "Newer");

    const PendingChange change = change_of(store);
    ASSERT_EQ(change.state, EntryState::Modified);
    if (answer_lost) memory.unsure_texts[change.key] = {change.ics};
    EXPECT_EQ(settle_by_copy(store, change, std::nullopt, memory), Settled::Conflict);
    EXPECT_EQ(store.entries.count(key), 0u);
    EXPECT_EQ(pending_count(store), 0u);
    shown = conflict_views(store);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_TRUE(shown[0].mine.has_value());
    EXPECT_FALSE(shown[0].theirs.has_value());
    EXPECT_EQ(shown[0].mine->summary, "Newer");
    EXPECT_TRUE(store.conflicts.at(key).remote_deleted);
  }
}

// The conflict of the test above, the user's older text against the newer one written on the
// server's side. The newer text reaches the server (its answer lost, or stored), another client
// builds on it, and a write of the task then meets that change: a plain edit's, one under way when
// the task was moved, or the deletion of the object a move left. The conflict keeps the older text
// as the user's side, the server's new copy shows the newer one, and both stay in the history. A
// newer text the server never had becomes the user's side instead, the older one in the history.
TEST(SettleByCopy, AChangeBuiltOnTheUsersNewerTextKeepsTheOlderOneInTheConflict) {
  enum class Write { EditAnswerLost, EditAnswerLostThenMoved, DeletionAfterMove, EditNeverStored };
  struct Case {
    const char* what;
    Write write;
    const char* mine;  // the user's side afterwards
  };
  const Case cases[] = {
      {"a plain edit's write meets the change", Write::EditAnswerLost, "Mine"},
      {"a write under way when the task was moved meets the change", Write::EditAnswerLostThenMoved, "Mine"},
      {"the deletion of the object the move left meets the change", Write::DeletionAfterMove, "Mine"},
      {"the change is built on the copy the newer text was written on", Write::EditNeverStored, "Newer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store store;
    PushMemory memory;
    ASSERT_NO_FATAL_FAILURE(two_own_texts(store, memory));
    const std::string key = task_key(kHref);
    const FetchedObject& theirs = kTheirs;

    // Another client's change, made on the newer text or on the copy it was written on.
    std::string changed = c.write == Write::EditNeverStored ? theirs.ics : store.entries.at(key).ics;
    const std::string second = "second of theirs";
    changed.replace(changed.find(second), second.size(), "third of theirs");
    PendingChange change = change_of(store);
    if (c.write == Write::EditAnswerLost || c.write == Write::EditAnswerLostThenMoved) {
      remember_unsure_write(memory, change);
    }
    if (c.write == Write::DeletionAfterMove) stored(store, key, "\"e3\"");
    if (c.write == Write::EditAnswerLostThenMoved || c.write == Write::DeletionAfterMove) {
      ASSERT_TRUE(move_subtree(store, kHref, kOther).ok());
    }
    if (c.write == Write::DeletionAfterMove) change = change_of(store);
    EXPECT_EQ(settle_by_copy(store, change, FetchedObject{kHref, changed, "\"e4\""}, memory), Settled::Conflict);

    const auto shown = conflict_views(store);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_TRUE(shown[0].mine && shown[0].theirs);
    EXPECT_EQ(shown[0].mine->summary, c.mine);
    EXPECT_EQ(shown[0].theirs->description, "third of theirs");
    std::set<std::string> written;
    for (const HistoryEntry& version : history_of(store, shown[0].id)) written.insert(version.task.summary);
    EXPECT_EQ(written.count("Mine"), 1u);
    EXPECT_EQ(written.count("Newer"), 1u);
  }
}

// A task moved to another list, and the moved copy deleted before it was sent: the old object's
// deletion then meets a change made elsewhere, which brings the task back there in a conflict with
// that deletion. The user's texts of the copy stay with the task: undoing a later deletion of it
// there gives the conflict back the user's newest text, and undoing the copy's deletion brings the
// task back in the list it was moved to with the newest text it had (one the user wrote where it
// came back, else the copy's own), even once the saver dropped the copy's history; should a run
// find the task deleted elsewhere meanwhile, the undo brings it back in a conflict with that
// deletion instead.
TEST(SettleByCopy, AMovedCopyDeletedBeforeItWasSentLeavesTheUsersTextsWithTheTask) {
  enum class Then {
    DeleteAndUndoThere,
    EditAndDeleteThereThenUndoCopy,
    EditAndDeleteThereUndoCopyThenGoneElsewhere,
    DeleteThereThenUndoCopy,
    DeletedElsewhere
  };
  struct Case {
    const char* what;
    Then then;
    const char* summary;  // of the user's side shown, or of the task brought back
  };
  const Case cases[] = {
      {"deleted again where it came back, that undone", Then::DeleteAndUndoThere, "Moved mine"},
      {"edited and deleted where it came back, the copy's deletion undone", Then::EditAndDeleteThereThenUndoCopy,
       "Newest mine"},
      {"edited and deleted where it came back, the copy's deletion undone before that object is found gone",
       Then::EditAndDeleteThereUndoCopyThenGoneElsewhere, "Newest mine"},
      {"deleted where it came back, the copy's deletion undone", Then::DeleteThereThenUndoCopy, "Moved mine"},
      {"deleted elsewhere where it came back, the copy's deletion undone", Then::DeletedElsewhere, "Moved mine"},
  };
  const std::string moved_href = kOther + "t1.ics";
  const std::string old_key = task_key(kHref);
  const std::string moved_key = task_key(moved_href);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store store = store_with(EntryState::Synced, "\"e1\"");
    store.path = "tasks-cache.json";  // the saver's copy is only taken, never written here
    store.dirty = true;
    CacheCopy saved_copy;
    ASSERT_TRUE(saved_copy.update(store));
    ASSERT_TRUE(move_subtree(store, kHref, kOther).ok());
    TaskPatch patch;
    patch.summary = "Moved mine";
    ASSERT_TRUE(edit_task(store, moved_href, patch).ok());
    auto copy_deleted = tombstone_tasks(store, {moved_href});
    ASSERT_TRUE(copy_deleted.ok());
    PushMemory memory;
    const Entry copy = store.entries.at(moved_key);
    ASSERT_TRUE(drop_unsent_creation(
        store, PendingChange{moved_key, moved_href, copy.ics, "Moved mine", copy.etag, copy.version, copy.state},
        memory));
    ASSERT_TRUE(saved_copy.update(store));  // the saver drops the history of an object gone
    const FetchedObject theirs{kHref, text("Mine", "DESCRIPTION:theirs\r\n"), "\"e3\""};
    ASSERT_EQ(settle_by_copy(store, change_of(store), theirs, memory), Settled::Conflict);

    if (c.then == Then::DeleteAndUndoThere) {
      auto again = tombstone_tasks(store, {kHref});
      ASSERT_TRUE(again.ok());
      ASSERT_TRUE(restore_deleted(store, *again).ok());
      const auto shown = conflict_views(store);
      ASSERT_EQ(shown.size(), 1u);
      ASSERT_TRUE(shown[0].mine && shown[0].theirs);
      EXPECT_EQ(shown[0].mine->summary, c.summary);
      EXPECT_EQ(shown[0].theirs->description, "theirs");
      continue;
    }
    if (c.then == Then::DeletedElsewhere) {
      apply_remote_objects(store, kList, {}, {}, "9");
      ASSERT_EQ(store.entries.count(old_key), 0u);
      ASSERT_TRUE(restore_deleted(store, *copy_deleted).ok());
      EXPECT_EQ(store.entries.count(moved_key), 0u);
      const auto shown = conflict_views(store);
      ASSERT_EQ(shown.size(), 1u);
      ASSERT_TRUE(shown[0].mine.has_value());
      EXPECT_EQ(shown[0].mine->summary, c.summary);
      EXPECT_FALSE(shown[0].theirs.has_value());
      continue;
    }
    if (c.then == Then::EditAndDeleteThereThenUndoCopy || c.then == Then::EditAndDeleteThereUndoCopyThenGoneElsewhere) {
      TaskPatch newest;
      newest.summary = "Newest mine";
      ASSERT_TRUE(edit_task(store, kHref, newest).ok());
    }
    ASSERT_TRUE(tombstone_tasks(store, {kHref}).ok());
    if (c.then == Then::EditAndDeleteThereUndoCopyThenGoneElsewhere) {
      ASSERT_TRUE(restore_deleted(store, *copy_deleted).ok());
      EXPECT_EQ(settle_by_copy(store, change_of(store), std::nullopt, memory), Settled::Conflict);
      EXPECT_TRUE(store.tasks.keys_with_uid("t1").empty());
      const auto shown = conflict_views(store);
      ASSERT_EQ(shown.size(), 1u);
      ASSERT_TRUE(shown[0].mine.has_value());
      EXPECT_EQ(shown[0].mine->summary, c.summary);
      EXPECT_FALSE(shown[0].theirs.has_value());
      EXPECT_EQ(shown[0].list_id, kOther);
      continue;
    }
    std::vector<std::string> notices;
    merge_outcome(store, change_of(store), PutOutcome::stored(std::nullopt), notices);
    ASSERT_EQ(store.entries.count(old_key), 0u);
    ASSERT_TRUE(restore_deleted(store, *copy_deleted).ok());
    const Task* task = store.tasks.find(moved_key);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->summary, c.summary);
    EXPECT_EQ(task->list_id, kOther);
    EXPECT_TRUE(conflict_views(store).empty());
  }
}

// A task moved to another list while changed elsewhere shows a conflict there between the user's
// text and the carried change; the user deletes the moved copy before it was sent, so the old
// object's deletion goes on. When that deletion meets a further change made elsewhere (before or
// after the copy goes), the task comes back there in one conflict that sets the deletion against
// it (the copy's conflict gives way to it, as a conflict of the same object would), and undoing the
// copy's deletion puts the user's text back as that conflict's side. When the old object's deletion
// goes through instead, the undo brings back the copy with its conflict as it stood.
TEST(SettleByCopy, UndoingTheDeletionOfAMovedCopyInAConflictGivesBackTheUsersText) {
  const std::string moved_href = kOther + "t1.ics";
  const std::string old_key = task_key(kHref);
  const std::string moved_key = task_key(moved_href);
  enum class Old { ChangedAfterCopyWent, ChangedBeforeCopyWent, Deleted };
  struct Case {
    const char* what;
    Old old;
    const char* theirs;  // the description of the server's side shown after the undo
    const char* list;    // of the conflict shown after the undo
  };
  const Case cases[] = {
      {"the old object changed again after the copy went", Old::ChangedAfterCopyWent, "second of theirs",
       kList.c_str()},
      {"the old object changed again before the copy went", Old::ChangedBeforeCopyWent, "second of theirs",
       kList.c_str()},
      {"the old object deleted", Old::Deleted, "theirs", kOther.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store store = store_with(EntryState::Synced, "\"e1\"");
    ASSERT_TRUE(move_subtree(store, kHref, kOther).ok());
    TaskPatch patch;
    patch.summary = "Moved mine";
    ASSERT_TRUE(edit_task(store, moved_href, patch).ok());
    PushMemory memory;
    const FetchedObject theirs{kHref, text("Mine", "DESCRIPTION:theirs\r\n"), "\"e2\""};
    ASSERT_EQ(settle_by_copy(store, change_of(store), theirs, memory), Settled::Conflict);
    ASSERT_EQ(store.conflicts.count(moved_key), 1u);

    auto copy_deleted = tombstone_tasks(store, {moved_href});
    ASSERT_TRUE(copy_deleted.ok());
    const Entry copy = store.entries.at(moved_key);
    const PendingChange copy_change{moved_key, moved_href, copy.ics, "Moved mine", copy.etag, copy.version, copy.state};
    const FetchedObject again{kHref, text("Mine", "DESCRIPTION:second of theirs\r\n"), "\"e3\""};
    if (c.old == Old::ChangedBeforeCopyWent) {
      ASSERT_EQ(settle_by_copy(store, change_of(store), again, memory), Settled::Conflict);
    }
    ASSERT_TRUE(drop_unsent_creation(store, copy_change, memory));
    if (c.old == Old::ChangedAfterCopyWent) {
      ASSERT_EQ(settle_by_copy(store, change_of(store), again, memory), Settled::Conflict);
    }
    if (c.old == Old::Deleted) {
      std::vector<std::string> notices;
      merge_outcome(store, change_of(store), PutOutcome::stored(std::nullopt), notices);
      ASSERT_EQ(store.entries.count(old_key), 0u);
    } else {
      const auto shown = conflict_views(store);
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_FALSE(shown[0].mine.has_value());
      ASSERT_TRUE(shown[0].theirs.has_value());
      EXPECT_EQ(shown[0].theirs->description, "second of theirs");
    }

    ASSERT_TRUE(restore_deleted(store, *copy_deleted).ok());
    const auto shown = conflict_views(store);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_TRUE(shown[0].mine && shown[0].theirs);
    EXPECT_EQ(shown[0].mine->summary, "Moved mine");
    EXPECT_EQ(shown[0].theirs->description, c.theirs);
    EXPECT_EQ(shown[0].list_id, c.list);
    EXPECT_EQ(store.tasks.keys_with_uid("t1").size(), 1u);
  }
}

// The user's text waits only with the undo of a deletion that met a change made elsewhere (an edit
// not sent yet, or the texts of a moved copy deleted before it was sent): the conflict sets the
// deletion against the server's copy. The user deletes the task again there, that deletion goes
// through, and a run then drops the conflict (both sides deleted) and the saver the history.
// Undoing the later deletion gives the conflict back the user's text too; undoing the first one
// after it adds no second conflict.
TEST(SettleByCopy, UndoingADeletionOfATaskShowingTheUsersDeletionGivesBackTheUsersText) {
  const std::string moved_href = kOther + "t1.ics";
  const std::string key = task_key(kHref);
  for (const bool moved_copy : {false, true}) {
    SCOPED_TRACE(moved_copy ? "a moved copy deleted before it was sent" : "an edit not sent yet");
    Store store = store_with(moved_copy ? EntryState::Synced : EntryState::Modified, "\"e1\"");
    store.history[key] = {Version{"2026-01-01T00:00:00Z", VersionSource::Here, text("Mine")}};
    store.path = "tasks-cache.json";  // the saver's copy is only taken, never written here
    store.dirty = true;
    CacheCopy saved_copy;
    ASSERT_TRUE(saved_copy.update(store));
    PushMemory memory;
    Result<std::uint64_t> first = CoreError::not_found("none");
    if (moved_copy) {
      ASSERT_TRUE(move_subtree(store, kHref, kOther).ok());
      first = tombstone_tasks(store, {moved_href});
      ASSERT_TRUE(first.ok());
      ASSERT_TRUE(drop_unsent_creation(store, change_of(store, task_key(moved_href)), memory));
    } else {
      first = tombstone_tasks(store, {kHref});
      ASSERT_TRUE(first.ok());
    }
    const FetchedObject theirs{kHref, text("Base", "DESCRIPTION:theirs\r\n"), "\"e3\""};
    ASSERT_EQ(settle_by_copy(store, change_of(store), theirs, memory), Settled::Conflict);

    auto again = tombstone_tasks(store, {kHref});
    ASSERT_TRUE(again.ok());
    std::vector<std::string> notices;
    merge_outcome(store, change_of(store), PutOutcome::stored(std::nullopt), notices);
    apply_remote_objects(store, kList, {}, {}, "8");
    ASSERT_TRUE(store.conflicts.empty());
    ASSERT_TRUE(saved_copy.update(store));

    for (const std::uint64_t token : {*again, *first}) {
      ASSERT_TRUE(restore_deleted(store, token).ok());
      const auto shown = conflict_views(store);
      ASSERT_EQ(shown.size(), 1u);
      ASSERT_TRUE(shown[0].mine && shown[0].theirs);
      EXPECT_EQ(shown[0].mine->summary, "Mine");
      EXPECT_EQ(shown[0].theirs->description, "theirs");
    }
  }
}

// The user deletes a synced task, the deletion meets a change made elsewhere on the user's text,
// and the user keeps the deletion in the conflict, which then goes through. Undoing the first
// deletion brings the task back as the server last had it; the user writes on it or not, then
// undoes the kept deletion too. The task is already back: the undo leaves it as it is, with no
// conflict against the user's text, which the other change built on or the user went on from.
TEST(SettleByCopy, UndoingAKeptDeletionOfATaskBackAlreadyRaisesNoConflict) {
  const std::string key = task_key(kHref);
  for (const bool written_since : {false, true}) {
    SCOPED_TRACE(written_since ? "written on since" : "as it came back");
    Store store = store_with(EntryState::Synced, "\"e1\"");
    store.history[key] = {Version{"2026-01-01T00:00:00Z", VersionSource::Here, text("Mine")}};
    PushMemory memory;
    auto first = tombstone_tasks(store, {kHref});
    ASSERT_TRUE(first.ok());
    const FetchedObject theirs{kHref, text("Mine", "DESCRIPTION:theirs\r\n"), "\"e3\""};
    ASSERT_EQ(settle_by_copy(store, change_of(store), theirs, memory), Settled::Conflict);
    ASSERT_TRUE(settle_conflict(store, kHref, Resolution{Resolution::Mine{}}).ok());
    const std::uint64_t kept = store.undo.rbegin()->first;
    std::vector<std::string> notices;
    merge_outcome(store, change_of(store), PutOutcome::stored(std::nullopt), notices);
    ASSERT_EQ(store.entries.count(key), 0u);

    ASSERT_TRUE(restore_deleted(store, *first).ok());
    ASSERT_TRUE(conflict_views(store).empty());
    if (written_since) {
      TaskPatch later;
      later.summary = "Later";
      ASSERT_TRUE(edit_task(store, kHref, later).ok());
    }

    ASSERT_TRUE(restore_deleted(store, kept).ok());
    EXPECT_TRUE(conflict_views(store).empty());
    const Task* task = store.tasks.find(key);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->summary, written_since ? "Later" : "Mine");
    EXPECT_EQ(task->description, "theirs");
  }
}

// The user deletes a task while a conflict holds a text of theirs, and the deletion meets another
// change made elsewhere: the undo of that deletion keeps the text. The user moves the task to
// another list, keeps the server's side in the conflict there, deletes the task and undoes the
// first deletion (before or after both objects' deletions reach the server): the task comes back
// as the user decided, with no conflict against the text the settled conflict stood for.
TEST(SettleByCopy, UndoingADeletionAfterSettlingItsConflictInAnotherListRaisesNoConflict) {
  const std::string moved_href = kOther + "t1.ics";
  const std::string key = task_key(kHref);
  const std::string moved_key = task_key(moved_href);
  for (const bool sent : {false, true}) {
    SCOPED_TRACE(sent ? "deletions done on the server" : "deletions still to be sent");
    Store store = store_with(EntryState::Synced, "\"e1\"");
    store.entries.at(key).ics = text("Base", "DESCRIPTION:first of theirs\r\n");
    reindex_entry(store, key);
    store.history[key] = {Version{"2026-01-01T00:00:00Z", VersionSource::Here, text("Mine")},
                          Version{"2026-01-01T00:01:00Z", VersionSource::Elsewhere, store.entries.at(key).ics}};
    store.conflicts[key] = Conflict{kHref, kList, "2026-01-01T00:01:00Z", text("Mine"), false, false};
    auto first = tombstone_tasks(store, {kHref});
    ASSERT_TRUE(first.ok());
    PushMemory memory;
    const FetchedObject theirs{kHref, text("Base", "DESCRIPTION:second of theirs\r\n"), "\"e2\""};
    ASSERT_EQ(settle_by_copy(store, change_of(store), theirs, memory), Settled::Conflict);

    ASSERT_TRUE(move_subtree(store, kHref, kOther).ok());
    ASSERT_TRUE(settle_conflict(store, moved_href, Resolution{Resolution::Theirs{}}).ok());
    ASSERT_TRUE(tombstone_tasks(store, {moved_href}).ok());
    if (sent) {
      std::vector<std::string> notices;
      merge_outcome(store, change_of(store), PutOutcome::stored(std::nullopt), notices);
      const Entry copy = store.entries.at(moved_key);
      ASSERT_TRUE(drop_unsent_creation(
          store, PendingChange{moved_key, moved_href, copy.ics, "Base", copy.etag, copy.version, copy.state}, memory));
      ASSERT_TRUE(store.entries.empty());
    }
    ASSERT_TRUE(restore_deleted(store, *first).ok());

    EXPECT_TRUE(conflict_views(store).empty());
    const Task* task = store.tasks.find(key);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->summary, "Base");
    EXPECT_EQ(task->description, "second of theirs");
  }
}

// A subtask goes with its parent's deletion, which meets another change made elsewhere: the
// conflict sets the deletion against the server's copy. The user moves the task to another list
// and back while the conflict stands (the move unlinks it from the deleted parent, an edit made
// here on the server's text), then undoes the deletion. The undo puts that text, which holds the
// other client's change, in the deletion's place; once the server is found unchanged both sides
// agree and the conflict ends, the other client's change kept.
TEST(SettleByCopy, UndoingADeletionAfterMovingTheTaskAwayAndBackKeepsTheOtherChange) {
  const std::string parent_href = kList + "p1.ics";
  const std::string moved_href = kOther + "t1.ics";
  const std::string key = task_key(kHref);
  const std::string moved_key = task_key(moved_href);
  Store store = store_with(EntryState::Synced, "\"e1\"");
  store.entries[task_key(parent_href)] =
      Entry{parent_href,
            kList,
            "\"p1\"",
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:p1\r\nSUMMARY:Parent\r\nEND:VTODO\r\n"
            "END:VCALENDAR\r\n",
            EntryState::Synced,
            1};
  reindex_entry(store, task_key(parent_href));
  store.entries.at(key).ics = text("Mine", "RELATED-TO:p1\r\n");
  reindex_entry(store, key);
  store.history[key] = {Version{"2026-01-01T00:00:00Z", VersionSource::Created, store.entries.at(key).ics}};

  auto deletion = tombstone_tasks(store, {parent_href});
  ASSERT_TRUE(deletion.ok());
  PushMemory memory;
  const FetchedObject theirs{kHref, text("Mine", "RELATED-TO:p1\r\nDESCRIPTION:theirs\r\n"), "\"e2\""};
  ASSERT_EQ(settle_by_copy(store, change_of(store), theirs, memory), Settled::Conflict);

  // Each move's two halves reach the server.
  const auto push_move = [&](const std::string& from, const std::string& to, const char* tag) {
    stored(store, from, std::nullopt);
    stored(store, to, tag);
  };
  ASSERT_TRUE(move_subtree(store, kHref, kOther).ok());
  push_move(key, moved_key, "\"m1\"");
  ASSERT_TRUE(move_subtree(store, moved_href, kList).ok());
  push_move(moved_key, key, "\"e3\"");
  ASSERT_TRUE(restore_deleted(store, *deletion).ok());

  ASSERT_EQ(store.conflicts.count(key), 1u);
  ASSERT_TRUE(store.conflicts.at(key).local.has_value());
  auto mine = task_from_entry(kHref, kList, *store.conflicts.at(key).local, false);
  ASSERT_TRUE(mine.ok());
  EXPECT_EQ(mine->description, "theirs");  // never an older text of the user's without it

  apply_remote_objects(store, kList, {ListedObject{kHref, "\"e3\""}, ListedObject{parent_href, "\"p1\""}}, {},
                       std::string("8"));
  EXPECT_TRUE(store.conflicts.empty());
  const Task* task = store.tasks.find(key);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->description, "theirs");
}

// The user's deletion meets a change made elsewhere, which brings the task back in a conflict with
// it; the user moves the task to another list and both halves of the move reach the server. The
// other client then deletes it there, and a run finds it gone (the conflict ends: both sides
// deleted it). Undoing the first deletion brings the task back in a conflict with that deletion,
// never as a new object behind its back.
TEST(SettleByCopy, UndoingADeletionOfATaskMovedAwayAndDeletedThereIsAConflict) {
  const std::string moved_href = kOther + "t1.ics";
  const std::string key = task_key(kHref);
  const std::string moved_key = task_key(moved_href);
  Store store = store_with(EntryState::Synced, "\"e1\"");
  auto deletion = tombstone_tasks(store, {kHref});
  ASSERT_TRUE(deletion.ok());
  PushMemory memory;
  const FetchedObject theirs{kHref, text("Mine", "DESCRIPTION:theirs\r\n"), "\"e2\""};
  ASSERT_EQ(settle_by_copy(store, change_of(store), theirs, memory), Settled::Conflict);

  ASSERT_TRUE(move_subtree(store, kHref, kOther).ok());
  stored(store, key, std::nullopt);
  stored(store, moved_key, "\"m1\"");
  ASSERT_EQ(store.entries.at(moved_key).state, EntryState::Synced);
  apply_remote_objects(store, kOther, {}, {}, std::string("4"));
  ASSERT_TRUE(store.entries.empty());
  ASSERT_TRUE(conflict_views(store).empty());

  ASSERT_TRUE(restore_deleted(store, *deletion).ok());
  EXPECT_TRUE(store.entries.empty());
  const auto shown = conflict_views(store);
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_TRUE(shown[0].mine.has_value());
  EXPECT_EQ(shown[0].mine->description, "theirs");
  EXPECT_FALSE(shown[0].theirs.has_value());
}

// The user's deletion meets a change made elsewhere and the user keeps the server's side; the task
// is moved to another list, written on there and moved back while another client deletes it there,
// so it waits in a conflict holding that text. Undoing the first deletion brings it back beside
// that conflict with an older text, on which the user writes anew, then moves it away again and
// deletes it before the move was sent (the copy goes with nothing to send). Another client deletes
// the object the move left, and the user undoes the deletion before or after the push finds it
// gone: the undo gives back the user's newest text, in a conflict with the other deletion.
TEST(SettleByCopy, UndoingTheDeletionOfAMovedCopyGivesBackTheTextWrittenBesideAConflict) {
  const std::string moved_href = kOther + "t1.ics";
  const std::string key = task_key(kHref);
  const std::string moved_key = task_key(moved_href);
  enum class Order { UndoThenPush, PushThenUndo, UndoBeforeTheCopyWent };
  struct Case {
    const char* what;
    Order order;
    Settled settled;  // the push's deletion of the old object
  };
  const Case cases[] = {
      {"undone before the push finds the object gone", Order::UndoThenPush, Settled::Conflict},
      {"undone after the push found the object gone", Order::PushThenUndo, Settled::Done},
      {"undone before the copy went", Order::UndoBeforeTheCopyWent, Settled::Conflict},
  };
  for (const auto& [what, order, settled] : cases) {
    SCOPED_TRACE(what);
    Store store = store_with(EntryState::Synced, "\"e1\"");
    PushMemory memory;
    const auto change = [&](const std::string& k) { return change_of(store, k); };
    const auto push = [&](const std::string& k, std::optional<std::string> tag) { stored(store, k, std::move(tag)); };
    const auto write = [&](const std::string& href, const char* summary) {
      TaskPatch patch;
      patch.summary = summary;
      ASSERT_TRUE(edit_task(store, href, patch).ok());
    };
    auto first = tombstone_tasks(store, {kHref});
    ASSERT_TRUE(first.ok());
    const FetchedObject theirs{kHref, text("Mine", "DESCRIPTION:theirs\r\n"), "\"e2\""};
    ASSERT_EQ(settle_by_copy(store, change(key), theirs, memory), Settled::Conflict);
    ASSERT_TRUE(settle_conflict(store, kHref, Resolution{Resolution::Theirs{}}).ok());
    ASSERT_TRUE(move_subtree(store, kHref, kOther).ok());
    push(key, std::nullopt);
    push(moved_key, "\"m1\"");
    write(moved_href, "Older mine");
    push(moved_key, "\"m2\"");
    ASSERT_TRUE(move_subtree(store, moved_href, kList).ok());
    ASSERT_EQ(settle_by_copy(store, change(moved_key), std::nullopt, memory), Settled::Conflict);
    ASSERT_TRUE(restore_deleted(store, *first).ok());
    push(key, "\"e4\"");
    write(kHref, "Newest mine");

    ASSERT_TRUE(move_subtree(store, kHref, kOther).ok());
    auto deletion = tombstone_tasks(store, {moved_href});
    ASSERT_TRUE(deletion.ok());
    if (order != Order::UndoBeforeTheCopyWent) {
      ASSERT_TRUE(drop_unsent_creation(store, change(moved_key), memory));
    }
    if (order != Order::PushThenUndo) {
      ASSERT_TRUE(restore_deleted(store, *deletion).ok());
    }
    EXPECT_EQ(settle_by_copy(store, change(key), std::nullopt, memory), settled);
    if (order == Order::PushThenUndo) {
      ASSERT_TRUE(restore_deleted(store, *deletion).ok());
    }

    EXPECT_TRUE(store.tasks.keys_with_uid("t1").empty());
    const auto shown = conflict_views(store);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_TRUE(shown[0].mine.has_value());
    EXPECT_EQ(shown[0].mine->summary, "Newest mine");
    EXPECT_FALSE(shown[0].theirs.has_value());
  }
}

// The user moves a task to another list and deletes the moved copy before it was sent; the old
// object's deletion meets a change made elsewhere, so the task comes back there in a conflict. When
// the user writes on it and the other client then deletes the object, the conflict holds the user's
// newest text against that deletion: undoing the copy's deletion leaves the task in that conflict
// alone (never a second object of it in the other list), and keeping the user's side puts it back
// once, with that newest text. Left unwritten, the object's deletion ends the conflict (both sides
// deleted it) and the undo brings the copy back in a conflict with that deletion.
TEST(SettleByCopy, UndoingTheDeletionOfAMovedCopyLeavesTheTaskInOnePlace) {
  const std::string moved_href = kOther + "t1.ics";
  const std::string old_key = task_key(kHref);
  const std::string moved_key = task_key(moved_href);
  struct Case {
    const char* what;
    bool copy_edited;    // the user wrote on the moved copy before deleting it
    bool written_there;  // the user wrote on the task where it came back
    const char* mine;    // the summary of the user's side shown after the undo
    const std::string& list;
  };
  const Case cases[] = {
      {"copy as moved, written where it came back", false, true, "Newest mine", kList},
      {"copy edited, written where it came back", true, true, "Newest mine", kList},
      {"copy as moved, left as it came back", false, false, "Mine", kOther},
      {"copy edited, left as it came back", true, false, "Moved mine", kOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store store = store_with(EntryState::Synced, "\"e1\"");
    ASSERT_TRUE(move_subtree(store, kHref, kOther).ok());
    if (c.copy_edited) {
      TaskPatch patch;
      patch.summary = "Moved mine";
      ASSERT_TRUE(edit_task(store, moved_href, patch).ok());
    }
    auto copy_deleted = tombstone_tasks(store, {moved_href});
    ASSERT_TRUE(copy_deleted.ok());
    PushMemory memory;
    ASSERT_TRUE(drop_unsent_creation(store, change_of(store, moved_key), memory));
    const FetchedObject theirs{kHref, text("Mine", "DESCRIPTION:theirs\r\n"), "\"e2\""};
    ASSERT_EQ(settle_by_copy(store, change_of(store), theirs, memory), Settled::Conflict);

    if (c.written_there) {
      TaskPatch newest;
      newest.summary = "Newest mine";
      ASSERT_TRUE(edit_task(store, kHref, newest).ok());
      ASSERT_EQ(settle_by_copy(store, change_of(store), std::nullopt, memory), Settled::Conflict);
    } else {
      apply_remote_objects(store, kList, {}, {}, "9");
      ASSERT_TRUE(store.conflicts.empty());
    }
    ASSERT_EQ(store.entries.count(old_key), 0u);

    ASSERT_TRUE(restore_deleted(store, *copy_deleted).ok());
    EXPECT_TRUE(store.tasks.keys_with_uid("t1").empty());
    const auto shown = conflict_views(store);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_TRUE(shown[0].mine.has_value());
    EXPECT_EQ(shown[0].mine->summary, c.mine);
    EXPECT_FALSE(shown[0].theirs.has_value());
    EXPECT_EQ(shown[0].list_id, c.list);

    ASSERT_TRUE(settle_conflict(store, shown[0].id, Resolution{Resolution::Mine{}}).ok());
    EXPECT_TRUE(store.conflicts.empty());
    const auto keys = store.tasks.keys_with_uid("t1");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(store.tasks.find(keys[0])->summary, c.mine);
  }
}

// The user deletes a task whose deletion meets a change made elsewhere, moves it to another list,
// and the old object's deletion meets a further change there, which goes with the moved copy in a
// conflict. The user settles it with a text of their own, then deletes the copy before it was sent.
// Undoing the first deletion brings the task back with that newest text, whether the old object's
// deletion is still to be sent (it replaces the server's copy it was built on) or done.
TEST(SettleByCopy, UndoingADeletionAfterItsMovedCopyWentGivesBackTheTextSettledThere) {
  const std::string moved_href = kOther + "t1.ics";
  const std::string key = task_key(kHref);
  const std::string moved_key = task_key(moved_href);
  struct Case {
    const char* what;
    bool old_deleted;     // the old object's deletion went through before the undo
    EntryState restored;  // the state of the task brought back
  };
  const Case cases[] = {
      {"the old object's deletion still to be sent", false, EntryState::Modified},
      {"the old object's deletion done", true, EntryState::Created},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store store = store_with(EntryState::Synced, "\"e1\"");
    PushMemory memory;
    auto first = tombstone_tasks(store, {kHref});
    ASSERT_TRUE(first.ok());
    const FetchedObject theirs{kHref, text("Mine", "DESCRIPTION:theirs\r\n"), "\"e2\""};
    ASSERT_EQ(settle_by_copy(store, change_of(store, key), theirs, memory), Settled::Conflict);
    ASSERT_TRUE(move_subtree(store, kHref, kOther).ok());
    ASSERT_TRUE(settle_conflict(store, moved_href, Resolution{Resolution::Theirs{}}).ok());
    const FetchedObject again{kHref, text("Mine", "DESCRIPTION:second of theirs\r\n"), "\"e3\""};
    ASSERT_EQ(settle_by_copy(store, change_of(store, key), again, memory), Settled::Conflict);
    ASSERT_EQ(store.conflicts.count(moved_key), 1u);
    TaskPatch patch;
    patch.summary = "Newest mine";
    ASSERT_TRUE(settle_conflict(store, moved_href, Resolution{Resolution::Merge{patch}}).ok());
    ASSERT_TRUE(tombstone_tasks(store, {moved_href}).ok());
    ASSERT_TRUE(drop_unsent_creation(store, change_of(store, moved_key), memory));
    if (c.old_deleted) stored(store, key, std::nullopt);

    ASSERT_TRUE(restore_deleted(store, *first).ok());
    const auto keys = store.tasks.keys_with_uid("t1");
    ASSERT_EQ(keys.size(), 1u);
    const Task* task = store.tasks.find(keys[0]);
    EXPECT_EQ(task->summary, "Newest mine");
    EXPECT_EQ(task->description, "second of theirs");
    EXPECT_EQ(store.entries.at(keys[0]).state, c.restored);
    EXPECT_TRUE(store.conflicts.empty());
  }
}

// As above, but the first deletion is undone while the moved copy's deletion still waits for the
// push (which would drop it, the server never having had it): the task comes back with the text
// settled on the copy, not the older one its old object held when it was moved.
TEST(SettleByCopy, UndoingADeletionBeforeItsDeletedMovedCopyWentGivesBackTheTextSettledThere) {
  const std::string moved_href = kOther + "t1.ics";
  const std::string key = task_key(kHref);
  const std::string moved_key = task_key(moved_href);
  Store store = store_with(EntryState::Synced, "\"e1\"");
  PushMemory memory;
  auto first = tombstone_tasks(store, {kHref});
  ASSERT_TRUE(first.ok());
  const FetchedObject theirs{kHref, text("Mine", "DESCRIPTION:theirs\r\n"), "\"e2\""};
  ASSERT_EQ(settle_by_copy(store, change_of(store, key), theirs, memory), Settled::Conflict);
  ASSERT_TRUE(move_subtree(store, kHref, kOther).ok());
  ASSERT_TRUE(settle_conflict(store, moved_href, Resolution{Resolution::Theirs{}}).ok());
  const FetchedObject again{kHref, text("Mine", "DESCRIPTION:second of theirs\r\n"), "\"e3\""};
  ASSERT_EQ(settle_by_copy(store, change_of(store, key), again, memory), Settled::Conflict);
  TaskPatch patch;
  patch.summary = "Newest mine";
  ASSERT_TRUE(settle_conflict(store, moved_href, Resolution{Resolution::Merge{patch}}).ok());
  ASSERT_TRUE(tombstone_tasks(store, {moved_href}).ok());
  ASSERT_TRUE(restore_deleted(store, *first).ok());
  const auto keys = store.tasks.keys_with_uid("t1");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(store.tasks.find(keys[0])->summary, "Newest mine");
  EXPECT_EQ(store.tasks.find(keys[0])->description, "second of theirs");
  EXPECT_TRUE(store.conflicts.empty());
}

// The user moves a task, deletes the moved copy before it was sent and the old object's deletion
// meets a change made elsewhere; the user settles that conflict with a text of their own and deletes
// the task. Undoing the copy's deletion brings the task back in the other list, where the user
// writes a newer text and deletes it again. Undoing the deletion of the old object then brings the
// task back with that newest text, never the one settled there before: be the last deletion done on
// the server or still to be sent, and the old object's deletion done before it or after.
TEST(SettleByCopy, UndoingAnOlderDeletionAfterTheTaskLivedOnElsewhereGivesBackTheNewestText) {
  const std::string moved_href = kOther + "t1.ics";
  const std::string key = task_key(kHref);
  const std::string moved_key = task_key(moved_href);
  struct Case {
    const char* what;
    bool old_gone_first;  // the old object's deletion went through before the task was deleted again
    bool last_done;       // the last deletion went through before the undo
  };
  const Case cases[] = {
      {"old object gone first, last deletion done", true, true},
      {"old object gone first, last deletion still to be sent", true, false},
      {"old object gone after the last deletion", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store store = store_with(EntryState::Synced, "\"e1\"");
    PushMemory memory;
    ASSERT_TRUE(move_subtree(store, kHref, kOther).ok());
    auto copy_deleted = tombstone_tasks(store, {moved_href});
    ASSERT_TRUE(copy_deleted.ok());
    ASSERT_TRUE(drop_unsent_creation(store, change_of(store, moved_key), memory));
    const FetchedObject theirs{kHref, text("Mine", "DESCRIPTION:theirs\r\n"), "\"e2\""};
    ASSERT_EQ(settle_by_copy(store, change_of(store, key), theirs, memory), Settled::Conflict);
    TaskPatch settled;
    settled.summary = "Settled mine";
    ASSERT_TRUE(settle_conflict(store, kHref, Resolution{Resolution::Merge{settled}}).ok());
    auto old_deleted = tombstone_tasks(store, {kHref});
    ASSERT_TRUE(old_deleted.ok());
    if (c.old_gone_first) stored(store, key, std::nullopt);

    ASSERT_TRUE(restore_deleted(store, *copy_deleted).ok());
    TaskPatch newest;
    newest.summary = "Newest mine";
    ASSERT_TRUE(edit_task(store, moved_href, newest).ok());
    stored(store, moved_key, "\"m1\"");
    ASSERT_TRUE(tombstone_tasks(store, {moved_href}).ok());
    if (c.last_done) stored(store, moved_key, std::nullopt);
    if (!c.old_gone_first) stored(store, key, std::nullopt);

    ASSERT_TRUE(restore_deleted(store, *old_deleted).ok());
    const auto keys = store.tasks.keys_with_uid("t1");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(store.tasks.find(keys[0])->summary, "Newest mine");
    EXPECT_EQ(store.tasks.find(keys[0])->description, "theirs");
    EXPECT_TRUE(store.conflicts.empty());
  }
}

// A task deleted before its creation was sent needs no request: the tombstone simply goes. Not
// when the server may have it (a deletion with a tag, or a creation sent without answer), nor when
// the entry changed since the change was copied.
TEST(DropUnsentCreation, ATaskTheServerNeverHadNeedsNoRequest) {
  struct Case {
    const char* what;
    std::optional<std::string> etag;
    bool creation_unsure;
    bool changed_since;
    bool dropped;
  };
  const Case cases[] = {
      {"never sent", std::nullopt, false, false, true},
      {"on the server", "\"e1\"", false, false, false},
      {"creation sent without answer", std::nullopt, true, false, false},
      {"changed since", std::nullopt, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store store = store_with(EntryState::Deleted, c.etag);
    const PendingChange change = change_of(store);
    PushMemory memory;
    if (c.creation_unsure) memory.unsure_texts[change.key] = {text("Mine")};
    if (c.changed_since) store.entries.at(change.key).version = 11;
    const std::uint64_t revision = store.revision;
    EXPECT_EQ(drop_unsent_creation(store, change, memory), c.dropped);
    EXPECT_EQ(store.entries.count(change.key), c.dropped ? 0u : 1u);
    EXPECT_EQ(store.revision, c.dropped ? revision + 1 : revision);
  }
}

TEST(MarkDeletionUnsure, AnUndoBringsTheTaskBackAsAReplacement) {
  Store store = store_with(EntryState::Synced, "\"e1\"");
  store.undo[1] = {{task_key(kHref), store.entries.at(task_key(kHref))}};
  mark_deletion_unsure(store, task_key(kHref));
  EXPECT_EQ(store.undo.at(1)[0].second.state, EntryState::Modified);
  EXPECT_EQ(store.undo.at(1)[0].second.etag, "\"e1\"");
}

TEST(AdoptLeftover, TheMovedTaskTakesOverACopyInItsNewList) {
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same ? "same content" : "other content");
    Store store = store_with(EntryState::Created, std::nullopt);
    const PendingChange change = change_of(store);
    store.history[change.key] = {Version{"2026-01-01T00:00:00Z", VersionSource::Here, text("Mine")}};
    const std::string leftover = kList + "leftover.ics";
    const FetchedObject found{leftover, same ? text("Mine") : text("Older"), "\"e9\""};

    ASSERT_TRUE(adopt_leftover(store, change, {FetchedObject{kHref, text("x"), "\"e\""}, found}));
    EXPECT_EQ(store.entries.count(change.key), 0u);
    const Entry& adopted = store.entries.at(task_key(leftover));
    EXPECT_EQ(adopted.state, EntryState::Synced);
    EXPECT_EQ(adopted.etag, "\"e9\"");
    EXPECT_EQ(adopted.ics, found.ics);
    EXPECT_FALSE(store.history.at(task_key(leftover)).empty());
    EXPECT_EQ(store.conflicts.count(task_key(leftover)), same ? 0u : 1u);
    if (!same) {
      EXPECT_EQ(store.conflicts.at(task_key(leftover)).local, text("Mine"));
    }
  }
  // Nothing with the UID under another name, or an entry edited since: nothing changes.
  Store store = store_with(EntryState::Created, std::nullopt);
  const PendingChange change = change_of(store);
  EXPECT_FALSE(adopt_leftover(store, change, {FetchedObject{kHref, text("Mine"), "\"e\""}}));
  store.entries.at(change.key).version = 11;
  EXPECT_FALSE(adopt_leftover(store, change, {FetchedObject{kList + "other.ics", text("Mine"), "\"e\""}}));
  EXPECT_EQ(store.entries.count(change.key), 1u);
}

}  // namespace
