// The merge of each push answer into the store, refused changes, and which failures count as the
// server's final refusal.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "store/history.hpp"
#include "sync/push_merge.hpp"

using namespace tasks_core;

namespace {

// The list id is the collection path and the entry's href lies under it; the conflict checks below
// compare against both.
const std::string kList = "/cal/alice/work/";
const std::string kHref = "/cal/alice/work/t1.ics";

// Builds a minimal task with UID t1 where only the summary varies, so each test tells texts apart
// by summary, such as "Mine" for the sent text and "Later" for an edit made meanwhile.
std::string text(const std::string& summary) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:t1\r\nSUMMARY:" + summary +
         "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

// A store with one list (ctag "7") and the entry t1 in `state`, version 5, tag "e1".
Store store_with(EntryState state) {
  Store store;
  store.lists.push_back(tasks_core::TaskList{kList, "Work", std::nullopt, std::nullopt, false, "7"});
  // A creation has never been stored and so has no tag; every other state starts from the server's
  // tag "\"e1\"".
  const std::optional<std::string> etag =
      state == EntryState::Created ? std::nullopt : std::optional<std::string>("\"e1\"");
  store.entries[tasks_core::task_key(kHref)] = Entry{kHref, kList, etag, text("Mine"), state, 5};
  // The entry is written directly, so the task index is rebuilt for it; the checks on store.tasks
  // rely on this.
  tasks_core::reindex_entry(store, tasks_core::task_key(kHref));
  return store;
}

// Copies the entry as it stands, with version 5 and the fixed title "Mine" that the notices quote.
PendingChange change_of(const Store& store) {
  const Entry& entry = store.entries.at(tasks_core::task_key(kHref));
  return PendingChange{
      tasks_core::task_key(kHref), entry.href, entry.ics, "Mine", entry.etag, entry.version, entry.state};
}

// Changes the entry as a command would while its request is under way.
void edit_meanwhile(Store& store, std::optional<EntryState> state) {
  // Version 9 differs from the change's 5, which is how the merge sees an edit made while the
  // request was under way.
  Entry& entry = store.entries.at(tasks_core::task_key(kHref));
  entry.version = 9;
  entry.ics = text("Later");
  if (state) entry.state = *state;
}

// One row of the merge table: the state sent, the server's answer, an optional edit meanwhile, and
// the expected entry, conflict, ctag and notice.
struct MergeRow {
  const char* name;
  EntryState sent;
  PutOutcome outcome;
  std::optional<EntryState> edited;  // the state after an edit made meanwhile; none: not edited
  std::optional<EntryState> after;   // none: the entry is removed
  std::optional<std::string> etag_after;
  bool conflict;
  bool conflict_has_local;
  bool remote_deleted;
  bool ctag_cleared;
  const char* notice;
};
// Lets the test framework name a failing row by its name instead of printing its bytes.
void PrintTo(const MergeRow& row, std::ostream* out) { *out << row.name; }

class MergeOutcomeTest : public ::testing::TestWithParam<MergeRow> {};

TEST_P(MergeOutcomeTest, FollowsTheMergeTable) {
  const MergeRow& row = GetParam();
  // Fixes the clock so the conflict's timestamp checked below is a known value.
  tasks_core::ScopedClock clock(
      std::chrono::system_clock::time_point(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1}));
  Store store = store_with(row.sent);
  const PendingChange change = change_of(store);
  if (row.edited) edit_meanwhile(store, *row.edited);
  // Taken after the meanwhile edit, which does not bump the revision, so every row expects exactly
  // one bump from the merge.
  const std::uint64_t revision = store.revision;

  std::vector<std::string> notices;
  merge_outcome(store, change, row.outcome, notices);

  auto it = store.entries.find(change.key);
  if (row.after) {
    ASSERT_NE(it, store.entries.end());
    EXPECT_EQ(it->second.state, *row.after);
    EXPECT_EQ(it->second.etag, row.etag_after);
    // A Deleted entry stays as a tombstone but is no longer listed among the tasks.
    EXPECT_EQ(store.tasks.contains(change.key), *row.after != EntryState::Deleted);
  } else {
    EXPECT_EQ(it, store.entries.end());
    EXPECT_FALSE(store.tasks.contains(change.key));
  }
  auto conflict = store.conflicts.find(change.key);
  EXPECT_EQ(conflict != store.conflicts.end(), row.conflict);
  // Details are checked only when the conflict exists; a mismatch in its presence has already
  // failed above.
  if (row.conflict && conflict != store.conflicts.end()) {
    EXPECT_EQ(conflict->second.href, kHref);
    EXPECT_EQ(conflict->second.list_id, kList);
    EXPECT_EQ(conflict->second.at, "2026-03-01T00:00:00Z");
    EXPECT_EQ(conflict->second.local.has_value(), row.conflict_has_local);
    if (row.conflict_has_local) {
      // The conflict keeps the entry's current text: "Later" when edited meanwhile, else the text
      // that was sent.
      EXPECT_EQ(*conflict->second.local, row.edited ? text("Later") : text("Mine"));
    }
    EXPECT_EQ(conflict->second.remote_deleted, row.remote_deleted);
    // In each row, a conflict is awaiting exactly when the object was not deleted on the server.
    EXPECT_EQ(conflict->second.awaiting, !row.remote_deleted);
  }
  // No row in this table expects the list's ctag to be cleared.
  EXPECT_EQ(!store.lists[0].ctag.has_value(), row.ctag_cleared);
  EXPECT_EQ(notices, row.notice ? std::vector<std::string>{row.notice} : std::vector<std::string>{});
  // Every merge in the table bumps the revision once and marks the store dirty.
  EXPECT_EQ(store.revision, revision + 1);
  EXPECT_TRUE(store.dirty);
}

// The stored answer carries the new tag "\"e2\"", which rows expect as the entry's tag afterwards.
const auto kStored = PutOutcome::stored(std::string("\"e2\""));
const auto kGone = PutOutcome::gone();
// Single-letter aliases keep each table row short.
const auto D = EntryState::Deleted;
const auto C = EntryState::Created;
const auto M = EntryState::Modified;
const auto S = EntryState::Synced;
const std::string E1 = "\"e1\"";
const std::string E2 = "\"e2\"";

// For example, CreationEditedMeanwhile: a Created entry is stored under "\"e2\"" while an edit
// keeps it Created, so it ends Modified under "\"e2\"" and the edit is still pending;
// EditOfAnObjectDeletedElsewhere removes the entry and opens a conflict holding the local text
// with remote_deleted set.
INSTANTIATE_TEST_SUITE_P(
    Rows, MergeOutcomeTest,
    ::testing::Values(
        MergeRow{"DeletionDone", D, PutOutcome::stored(std::nullopt), {}, {}, {}, false, false, false, false, nullptr},
        MergeRow{"DeletionOfAGoneObject", D, kGone, {}, {}, {}, false, false, false, false, nullptr},
        MergeRow{"DeletionOfATaskRestoredMeanwhile", D, kGone, M, C, {}, false, false, false, false, nullptr},
        MergeRow{"DeletionOfATaskDeletedAgainMeanwhile", D, kGone, D, D, {}, false, false, false, false, nullptr},
        MergeRow{"CreationStored", C, kStored, {}, S, E2, false, false, false, false, nullptr},
        MergeRow{"CreationStoredWithoutTag",
                 C,
                 PutOutcome::stored(std::nullopt),
                 {},
                 S,
                 {},
                 false,
                 false,
                 false,
                 false,
                 nullptr},
        MergeRow{"CreationEditedMeanwhile", C, kStored, C, M, E2, false, false, false, false, nullptr},
        MergeRow{"CreationDeletedMeanwhile", C, kStored, D, D, E2, false, false, false, false, nullptr},
        MergeRow{"CreationInAVanishedList",
                 C,
                 kGone,
                 {},
                 {},
                 {},
                 false,
                 false,
                 false,
                 false,
                 "\u201CMine\u201D could not be saved because its list no longer exists."},
        MergeRow{"EditStored", M, kStored, {}, S, E2, false, false, false, false, nullptr},
        MergeRow{"EditEditedAgainMeanwhile", M, kStored, M, M, E2, false, false, false, false, nullptr},
        MergeRow{"EditOfAnObjectDeletedElsewhere", M, kGone, {}, {}, {}, true, true, true, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A 412 only says that the object is not as the change found it; the server's copy settles it.
TEST(MergeOutcome, APreconditionFailureIsNotMergedHere) {
  // For every pending state, a 412 leaves entries, lists, conflicts and revision as they were.
  for (const EntryState state : {EntryState::Created, EntryState::Modified, EntryState::Deleted}) {
    Store store = store_with(state);
    // A full copy taken before the call, compared member by member afterwards.
    const Store before = store;
    std::vector<std::string> notices;
    merge_outcome(store, change_of(store), PutOutcome::precondition_failed(), notices);
    EXPECT_EQ(store.entries, before.entries);
    EXPECT_TRUE(store.conflicts.empty());
    EXPECT_EQ(store.lists, before.lists);
    EXPECT_EQ(store.revision, before.revision);
  }
}

TEST(MergeOutcome, AnEntryRemovedMeanwhileIsLeftAlone) {
  Store store = store_with(EntryState::Modified);
  const PendingChange change = change_of(store);
  // Entries and tasks are both cleared so the index matches the entries while the answer arrives
  // for an entry that is no longer there.
  store.entries.clear();
  store.tasks.clear();
  const std::uint64_t revision = store.revision;
  std::vector<std::string> notices;
  merge_outcome(store, change, PutOutcome::stored(std::string("\"e2\"")), notices);
  EXPECT_TRUE(store.entries.empty());
  EXPECT_TRUE(store.conflicts.empty());
  // Nothing was merged, so the revision is not bumped and the ctag stays "7".
  EXPECT_EQ(store.revision, revision);
  EXPECT_EQ(store.lists[0].ctag, "7");
}

TEST(IsRefusal, OnlyFinalClientErrorsGiveAChangeUp) {
  // Only these final client errors count as refusals; below, proxy auth, timeout, misdirected,
  // locked, too early, rate limit, server errors and a redirect do not, nor do network, TLS, auth
  // or unexpected failures.
  for (std::uint16_t status : {400, 403, 405, 409, 413, 415, 422}) {
    EXPECT_TRUE(is_refusal(CoreError::http(status, "x"))) << status;
  }
  for (std::uint16_t status : {407, 408, 421, 423, 425, 429, 500, 501, 502, 503, 504, 507, 302}) {
    EXPECT_FALSE(is_refusal(CoreError::http(status, "x"))) << status;
  }
  EXPECT_FALSE(is_refusal(CoreError::network("reset")));
  EXPECT_FALSE(is_refusal(CoreError::tls("handshake")));
  EXPECT_FALSE(is_refusal(CoreError::auth()));
  EXPECT_FALSE(is_refusal(CoreError::unexpected("the answer could not be handled")));
}

// One row of the refusal table: the state sent, whether the entry changed meanwhile or is the new
// half of a move, and the expected effect, state and notice.
struct RefusalRow {
  const char* name;
  EntryState sent;
  bool edited_meanwhile;
  bool moved_here;
  RefusalEffect effect;
  std::optional<EntryState> after;  // none: removed
  const char* notice;
};
void PrintTo(const RefusalRow& row, std::ostream* out) { *out << row.name; }

class GiveUpChangeTest : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(GiveUpChangeTest, RevertsOnlyWhatIsUnchanged) {
  const RefusalRow& row = GetParam();
  Store store = store_with(row.sent);
  const PendingChange change = change_of(store);
  // Passing no state keeps the entry's state but moves its version to 9, which is what makes
  // give_up_change leave it pending.
  if (row.edited_meanwhile) edit_meanwhile(store, std::nullopt);
  std::vector<std::string> notices;

  const RefusalResult result =
      give_up_change(store, change, CoreError::http(403, "Forbidden"), row.moved_here, notices);

  EXPECT_EQ(result.effect, row.effect);
  auto it = store.entries.find(change.key);
  if (row.after) {
    ASSERT_NE(it, store.entries.end());
    EXPECT_EQ(it->second.state, *row.after);
    // For a reverted Modified or Deleted entry this is "\"e1\""; for a kept Created entry it is
    // none.
    EXPECT_EQ(it->second.etag, change.etag);  // a reverted entry keeps its tag
  } else {
    EXPECT_EQ(it, store.entries.end());
  }
  // The list's ctag is cleared exactly when the entry was removed or reverted; None and Held leave
  // it.
  const bool reverted = row.effect == RefusalEffect::Removed || row.effect == RefusalEffect::Reverted;
  EXPECT_EQ(!store.lists[0].ctag.has_value(), reverted);
  if (row.effect == RefusalEffect::Reverted) {
    // A Reverted result names the list whose ctag was cleared.
    EXPECT_EQ(result.list_id, kList);
  }
  // Every row yields exactly one notice, even when nothing is reverted.
  EXPECT_EQ(notices, std::vector<std::string>{row.notice});
  EXPECT_TRUE(store.conflicts.empty());
}

// The notice quotes the change's title in curly quotes, then the error's text.
constexpr const char* kRefused = "\u201CMine\u201D could not be saved: The server returned an error (403): Forbidden";

INSTANTIATE_TEST_SUITE_P(
    Rows, GiveUpChangeTest,
    ::testing::Values(
        RefusalRow{"NewTaskIsDropped", C, false, false, RefusalEffect::Removed, {}, kRefused},
        RefusalRow{"EditIsRevertedWithItsTag", M, false, false, RefusalEffect::Reverted, S, kRefused},
        RefusalRow{"DeletionIsRevertedWithItsTag", D, false, false, RefusalEffect::Reverted, S, kRefused},
        RefusalRow{"EditedMeanwhileStaysPending", M, true, false, RefusalEffect::None, M, kRefused},
        RefusalRow{"NewTaskEditedMeanwhileStaysPending", C, true, false, RefusalEffect::None, C, kRefused},
        RefusalRow{"NewHalfOfAMoveIsHeld", C, false, true, RefusalEffect::Held, C,
                   "\u201CMine\u201D could not be saved in its new list: The server returned an error (403): "
                   "Forbidden. It stays there and will be sent again."}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty title is named "A change", and the held-move notice is given once though the call is
// made twice.
TEST(GiveUpChange, NamesAnUntitledChangeAndSaysAHeldMoveOnce) {
  Store store = store_with(EntryState::Created);
  PendingChange change = change_of(store);
  change.title.clear();
  std::vector<std::string> notices;
  (void)give_up_change(store, change, CoreError::http(409, "Conflict"), true, notices);
  (void)give_up_change(store, change, CoreError::http(409, "Conflict"), true, notices);
  EXPECT_EQ(notices, std::vector<std::string>{"A change could not be saved in its new list: The server returned an "
                                              "error (409): Conflict. It stays there and will be sent again."});
  // Entry and change both become Modified and not moved here, so the plain refusal notice follows,
  // still untitled.
  store.entries.begin()->second.state = EntryState::Modified;
  change.state = EntryState::Modified;
  notices.clear();
  (void)give_up_change(store, change, CoreError::http(409, "Conflict"), false, notices);
  EXPECT_EQ(notices,
            std::vector<std::string>{"A change could not be saved: The server returned an error (409): Conflict"});
}

// The refusal first reverts the edit to Synced under "\"e1\"", then the refetched copies are
// applied.
TEST(ApplyRefetchedCopy, ReplacesAnUnchangedRevertedEntryAndKeepsTheRefusedText) {
  Store store = store_with(EntryState::Modified);
  const PendingChange change = change_of(store);
  std::vector<std::string> notices;
  ASSERT_EQ(give_up_change(store, change, CoreError::http(403, "Forbidden"), false, notices).effect,
            RefusalEffect::Reverted);
  const std::uint64_t revision = store.revision;

  // The copy under another href is ignored; only the one at kHref replaces the reverted entry.
  apply_refetched_copy(store, change,
                       {tasks_core::FetchedObject{"/cal/alice/work/other.ics", text("No"), "\"x\""},
                        tasks_core::FetchedObject{kHref, text("Theirs"), "\"e1\""}});

  const Entry& entry = store.entries.at(change.key);
  EXPECT_EQ(entry.state, EntryState::Synced);
  EXPECT_EQ(entry.ics, text("Theirs"));
  EXPECT_EQ(entry.etag, "\"e1\"");
  EXPECT_EQ(store.tasks.find(change.key)->summary, "Theirs");
  EXPECT_EQ(store.revision, revision + 1);
  // The history for the key holds one list, and the refused text "Mine" is among its versions.
  ASSERT_EQ(store.history.count(change.key), 1u);
  bool refused_text_kept = false;
  for (const auto& version : store.history.at(change.key)) refused_text_kept |= version.ics == text("Mine");
  EXPECT_TRUE(refused_text_kept);
}

// After the refusal the entry is edited again, so its version 9 no longer matches the change and
// the refetched copy is not applied.
TEST(ApplyRefetchedCopy, LeavesAnEntryEditedSinceTheRefusalAlone) {
  Store store = store_with(EntryState::Modified);
  const PendingChange change = change_of(store);
  std::vector<std::string> notices;
  (void)give_up_change(store, change, CoreError::http(403, "Forbidden"), false, notices);
  edit_meanwhile(store, EntryState::Modified);
  apply_refetched_copy(store, change, {tasks_core::FetchedObject{kHref, text("Theirs"), "\"e1\""}});
  EXPECT_EQ(store.entries.at(change.key).ics, text("Later"));
  EXPECT_EQ(store.entries.at(change.key).state, EntryState::Modified);
}

}  // namespace
