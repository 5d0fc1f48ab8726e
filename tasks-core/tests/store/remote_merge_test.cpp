/*
 * Tests the store's remote merge. apply_remote_calendars reconciles local task lists with the
 * server's calendars and returns the lists to refetch. hrefs_to_fetch picks which listed objects
 * to download. apply_remote_objects merges fetched objects, removes entries the listing dropped
 * and settles conflicts, and unread_objects_notice words what could not be read. MergeTest gives
 * each test a three-list store from store_with_lists, a fixed clock and a notices vector the merge
 * appends to. Table-driven tests rebuild the store for each case and tag failures with the case;
 * revisions start at 1, so 2 means exactly one raise.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/log.hpp"
#include "store/remote_merge.hpp"
#include "store_fixtures.hpp"

using namespace tasks_core;
using namespace tasks_core::store_test;

namespace tasks_core {
// Readable failure output.
void PrintTo(const StaleList& list, std::ostream* out) {
  *out << "{" << list.href << ", " << list.ctag.value_or("<none>") << "}";
}
}  // namespace tasks_core

namespace {

using Ctag = std::optional<std::string>;

RemoteCalendar calendar(std::string_view href, std::string name, Ctag ctag = std::nullopt, bool todo = true) {
  RemoteCalendar c;
  c.href = std::string(href);
  c.name = std::move(name);
  c.ctag = std::move(ctag);
  c.todo = todo;
  return c;
}

// The server's view of the fixture's three lists, unchanged.
std::vector<RemoteCalendar> same_calendars() {
  // Ctags default to none here, so unless a test sets them every list counts as stale (see the
  // none/none case below).
  return {calendar(kWork, "Work"), calendar(kHome, "Home"), calendar(kArchive, "Archive")};
}

// Keeps the store's list order, so comparisons also check that lists follow the server's order.
std::vector<std::string> ids_of(const std::vector<TaskList>& lists) {
  std::vector<std::string> ids;
  for (const TaskList& list : lists) ids.push_back(list.id);
  return ids;
}

// The aggregate is positional (href, list id, time, local text, remote_deleted, awaiting), so the
// last two parameters map in reverse order. A null local text stands for a local deletion.
Conflict conflict_in(std::string_view list_id, const std::string& href, std::optional<std::string> local,
                     bool awaiting = false, bool remote_deleted = false) {
  return Conflict{href, std::string(list_id), "2025-03-01T08:00:00Z", std::move(local), remote_deleted, awaiting};
}

// The fixed clock makes history timestamps exact. notices is not cleared between apply calls, so
// tests that merge twice see messages accumulate.
struct MergeTest : ::testing::Test {
  Store store = store_with_lists();
  ScopedClock clock{base_time()};
  std::vector<std::string> notices;

  // Passes the fixture's notices so each merge appends its user-facing messages there.
  std::vector<StaleList> apply(const std::vector<RemoteCalendar>& calendars) {
    return apply_remote_calendars(store, calendars, notices);
  }
};

}  // namespace

// ---- apply_remote_calendars ----

TEST_F(MergeTest, StalenessFollowsTheTwoCtags) {
  // local_list false removes Work from the store before the merge, so the server's Work calendar
  // arrives as a new list.
  struct Case {
    bool local_list;
    Ctag local;
    Ctag server;
    bool stale;
  };
  // Only two equal, present ctags make a list current; a missing ctag on either side, or no local
  // list at all, makes it stale.
  const Case cases[] = {
      {true, "a", "a", false},
      {true, "a", "b", true},
      {true, std::nullopt, "a", true},
      {true, "a", std::nullopt, true},
      {true, std::nullopt, std::nullopt, true},
      {false, std::nullopt, "a", true},
  };
  for (const Case& c : cases) {
    // Home and Archive are current; only Work varies.
    store = store_with_lists();
    auto calendars = same_calendars();
    // Relies on store.lists and same_calendars() sharing an index order, so Home and Archive end
    // up current with ctag "x".
    for (std::size_t i = 0; i < calendars.size(); ++i) store.lists[i].ctag = calendars[i].ctag = "x";
    store.lists[0].ctag = c.local;
    calendars[0].ctag = c.server;
    // After the merge Work is recreated first in server order, so store.lists[0] is again Work; a
    // newly made list holds no ctag.
    if (!c.local_list) store.lists.erase(store.lists.begin());

    // A stale entry carries the server's ctag, not the local one, so the caller can record it once
    // the list has been fetched.
    auto stale = apply(calendars);
    const std::vector<StaleList> want =
        c.stale ? std::vector<StaleList>{StaleList{std::string(kWork), c.server}} : std::vector<StaleList>{};
    EXPECT_EQ(stale, want) << c.local.value_or("none") << " / " << c.server.value_or("none");
    // The list keeps the ctag of its last merge, never the server's new one.
    EXPECT_EQ(store.lists[0].ctag, c.local_list ? c.local : std::nullopt);
  }
}

// Work is event-only on the server, so its list, its synced entry and its task all go; the new
// to-do calendar becomes the only list and is stale with its ctag f1.
TEST_F(MergeTest, EventOnlyCalendarsMakeNoListAndLoseTheirEntries) {
  put_entry(store, href_in(kWork, "a"), kWork, vtodo("a", "A"));
  const std::string fresh = "/dav.php/calendars/user/fresh/";
  auto stale = apply({calendar(kWork, "Work", "w1", false), calendar(fresh, "Fresh", "f1")});

  EXPECT_EQ(ids_of(store.lists), std::vector<std::string>{fresh});
  EXPECT_EQ(stale, (std::vector<StaleList>{StaleList{fresh, "f1"}}));
  EXPECT_TRUE(store.entries.empty());
  EXPECT_TRUE(store.tasks.empty());
  EXPECT_TRUE(notices.empty());  // only synced work was removed
}

// Home holds a pending tombstone and becomes read-only on the server; its list is still kept,
// updated with the server's color and order.
TEST_F(MergeTest, ListsAndStaleListsFollowTheServersOrder) {
  put_entry(store, href_in(kHome, "a"), kHome, vtodo("a", "A"), EntryState::Deleted, std::nullopt, 2);
  const std::string fresh = "/dav.php/calendars/user/fresh/";
  RemoteCalendar home = calendar(kHome, "Home", "h1");
  home.color = "#FF0000";
  home.order = 2;
  home.read_only = true;
  auto stale = apply({home, calendar(fresh, "Fresh"), calendar(kWork, "Work")});

  EXPECT_EQ(ids_of(store.lists), (std::vector<std::string>{std::string(kHome), fresh, std::string(kWork)}));
  TaskList want_home = task_list(kHome, "Home", true);
  want_home.color = "#FF0000";
  want_home.order = 2;
  EXPECT_EQ(store.lists[0], want_home);
  // Stale lists appear in server order; lists whose calendar has no ctag report none.
  EXPECT_EQ(stale, (std::vector<StaleList>{StaleList{std::string(kHome), "h1"}, StaleList{fresh, std::nullopt},
                                           StaleList{std::string(kWork), std::nullopt}}));
}

// Each case starts from a fresh store; ctag and event-flag changes leave the revision alone, while
// changes to what the user sees of the lists raise it by one.
TEST_F(MergeTest, RevisionRisesOnlyForAVisibleListChange) {
  struct Case {
    const char* what;
    void (*change)(std::vector<RemoteCalendar>&);
    bool raises;
  };
  const Case cases[] = {
      {"nothing", [](std::vector<RemoteCalendar>&) {}, false},
      {"ctag", [](std::vector<RemoteCalendar>& c) { c[0].ctag = "new"; }, false},
      {"event flag", [](std::vector<RemoteCalendar>& c) { c[0].events = false; }, false},
      {"name", [](std::vector<RemoteCalendar>& c) { c[0].name = "Job"; }, true},
      {"color", [](std::vector<RemoteCalendar>& c) { c[1].color = "#00FF00"; }, true},
      {"order", [](std::vector<RemoteCalendar>& c) { c[2].order = 1; }, true},
      {"read-only", [](std::vector<RemoteCalendar>& c) { c[2].read_only = false; }, true},
      {"position", [](std::vector<RemoteCalendar>& c) { std::swap(c[0], c[1]); }, true},
      {"one less", [](std::vector<RemoteCalendar>& c) { c.pop_back(); }, true},
  };
  for (const Case& c : cases) {
    store = store_with_lists();
    auto calendars = same_calendars();
    // Because the nothing case expects no raise with this set, the fixture's Archive must already
    // be read-only; the read-only case then clears it to make a change.
    calendars[2].read_only = true;
    c.change(calendars);
    apply(calendars);
    EXPECT_EQ(store.revision, c.raises ? 2u : 1u) << c.what;
    // dirty is set on every merge, even one that leaves the revision unchanged.
    EXPECT_TRUE(store.dirty) << c.what;
  }
}

// Archive gets one synced entry and four pending ones: created, modified, tombstone, and a
// modified entry whose text does not read. Only the pending ones produce notices when Archive
// vanishes.
TEST_F(MergeTest, VanishedListsLoseEntriesAndConflictsAndReportUnpushedWork) {
  LogCapture log;
  const std::string synced = put_entry(store, href_in(kArchive, "s"), kArchive, vtodo("s", "Synced"));
  put_entry(store, href_in(kArchive, "c"), kArchive, vtodo("c", "New one"), EntryState::Created, std::nullopt, 2);
  put_entry(store, href_in(kArchive, "a"), kArchive, vtodo("a", "Edited"), EntryState::Modified, "\"e\"", 3);
  put_entry(store, href_in(kArchive, "d"), kArchive, vtodo("d", "Deleted"), EntryState::Deleted, "\"e\"", 4);
  put_entry(store, href_in(kArchive, "u"), kArchive, "unreadable", EntryState::Modified, "\"e\"", 5);
  // A run where every list stays; an entry of no list arrives after it and is still found.
  apply(same_calendars());
  // The orphan's list id matches no list at all, yet its pending change is still reported and
  // removed.
  put_entry(store, "/orphan/b.ics", "/orphan/", vtodo("b", "Orphan"), EntryState::Created, std::nullopt, 6);
  const std::string kept =
      put_entry(store, href_in(kWork, "k"), kWork, vtodo("k", "Kept"), EntryState::Created, std::nullopt, 7);
  // The conflict on the synced Archive entry should go with its list; the one on the Work entry
  // must stay.
  store.conflicts[synced] = conflict_in(kArchive, href_in(kArchive, "s"), std::nullopt);
  store.conflicts[kept] = conflict_in(kWork, href_in(kWork, "k"), vtodo("k", "Mine"));
  store.history[synced] = {Version{"2025-03-01T00:00:00Z", VersionSource::Here, vtodo("s", "Synced")}};
  notices.push_back("earlier notice");

  // Archive is absent from this calendar list, so every entry of it and the orphan go.
  apply({calendar(kWork, "Work"), calendar(kHome, "Home")});

  EXPECT_EQ(store.entries.size(), 1u);
  EXPECT_EQ(store.entries.count(kept), 1u);
  EXPECT_EQ(store.tasks.size(), 1u);
  EXPECT_EQ(store.conflicts.size(), 1u);
  EXPECT_EQ(store.conflicts.count(kept), 1u);
  // History survives the removal of its entry; only entries, tasks and conflicts are cleared.
  EXPECT_EQ(store.history.count(synced), 1u);
  // One notice per pending entry removed, in task-key order, after what the list already held.
  EXPECT_EQ(notices, (std::vector<std::string>{
                         "earlier notice",
                         "\u201CEdited\u201D could not be saved because its list no longer exists.",
                         "\u201CNew one\u201D could not be saved because its list no longer exists.",
                         "\u201CDeleted\u201D could not be saved because its list no longer exists.",
                         "A task could not be saved because its list no longer exists.",
                         "\u201COrphan\u201D could not be saved because its list no longer exists.",
                     }));
  // Dropped pending changes are logged by href; the synced entry leaves no log line.
  EXPECT_TRUE(log.contains("dropping unsaved change to /dav.php/calendars/user/archive/c.ics"));
  EXPECT_FALSE(log.contains("archive/s.ics"));

  // No task list at all: every entry and conflict goes.
  notices.clear();
  // The only calendar is event-only, so no task list remains; the Work entry still pending gives
  // the single notice.
  apply({calendar(kWork, "Work", std::nullopt, false)});
  EXPECT_TRUE(store.lists.empty() && store.entries.empty() && store.tasks.empty() && store.conflicts.empty());
  EXPECT_EQ(notices,
            std::vector<std::string>{"\u201CKept\u201D could not be saved because its list no longer exists."});
}

// The local id is the percent-encoded spelling of the server's href, so the list is matched and
// renamed instead of being dropped and recreated; this runs once with an equal ctag and once with
// a changed one.
TEST_F(MergeTest, AListMatchedThroughPercentEncodingKeepsItsEntries) {
  const std::string old_id = "/dav.php/calendars/user/my%20list/";
  const std::string new_id = "/dav.php/calendars/user/my list/";
  for (const bool same_ctag : {true, false}) {
    store = store_with_lists();
    notices.clear();
    store.lists.push_back(task_list(old_id, "Mine"));
    store.lists.back().ctag = "c1";
    const std::string synced = put_entry(store, old_id + "s.ics", old_id, vtodo("s", "S"));
    const std::string created =
        put_entry(store, old_id + "c.ics", old_id, vtodo("c", "C"), EntryState::Created, std::nullopt, 2);
    const std::string gone =
        put_entry(store, old_id + "d.ics", old_id, vtodo("d", "D"), EntryState::Deleted, "\"e\"", 3);
    store.conflicts[synced] = conflict_in(old_id, old_id + "s.ics", vtodo("s", "Mine"));
    // An undo batch stores a copy of an entry; its list id must be rewritten too, or undoing would
    // restore it into a list that no longer exists.
    store.undo[1] = UndoBatch{{gone, Entry{old_id + "d.ics", old_id, "\"e\"", vtodo("d", "D"), EntryState::Synced, 0}}};

    auto calendars = same_calendars();
    // Makes the three fixture lists current so only the matched list can be stale.
    for (std::size_t i = 0; i < calendars.size(); ++i) store.lists[i].ctag = calendars[i].ctag = "x";
    calendars.push_back(calendar(new_id, "Mine", same_ctag ? "c1" : "c2"));
    // With the same ctag nothing is stale even though the id changed; the list keeps its own ctag
    // c1 in both runs.
    auto stale = apply(calendars);

    const std::vector<StaleList> want_stale =
        same_ctag ? std::vector<StaleList>{} : std::vector<StaleList>{StaleList{new_id, "c2"}};
    EXPECT_EQ(stale, want_stale);
    EXPECT_EQ(store.lists.back().id, new_id);
    EXPECT_EQ(store.lists.back().ctag, "c1");
    EXPECT_EQ(store.entries.size(), 3u);
    for (const std::string& key : {synced, created, gone}) EXPECT_EQ(store.entries.at(key).list_id, new_id) << key;
    EXPECT_EQ(store.entries.at(created).state, EntryState::Created);
    EXPECT_EQ(store.tasks.find(synced)->list_id, new_id);
    EXPECT_EQ(store.tasks.find(created)->list_id, new_id);
    EXPECT_EQ(store.conflicts.at(synced).list_id, new_id);
    EXPECT_EQ(store.undo.at(1)[0].second.list_id, new_id);
    EXPECT_TRUE(notices.empty());
    // The rename alone raises the revision once, whether or not the ctag changed; no notice, since
    // no work was lost.
    EXPECT_EQ(store.revision, 2u);
  }
}

// When the server lists both a differently spelled match and the exact id, the exact id wins the
// local list and the other becomes a new, empty list.
TEST_F(MergeTest, AnOldIdTheServerStillListsKeepsItsEntries) {
  const std::string old_id = "/dav.php/calendars/user/my%20list/";
  const std::string other = "/dav.php/calendars/user/my list/";
  store.lists = {task_list(old_id, "Mine")};
  const std::string key = put_entry(store, old_id + "s.ics", old_id, vtodo("s", "S"));
  // Both calendars match the one local list; the second carries its id byte for byte.
  apply({calendar(other, "Other"), calendar(old_id, "Mine")});
  EXPECT_EQ(ids_of(store.lists), (std::vector<std::string>{other, old_id}));
  EXPECT_EQ(store.entries.at(key).list_id, old_id);
}

// ---- hrefs_to_fetch ----

TEST_F(MergeTest, HrefsToFetchSkipsPendingAndCurrentEntries) {
  // Each case describes at most one stored entry and one listed object; fetch says whether the
  // listed href comes back.
  struct Case {
    const char* what;
    bool entry;
    EntryState state;
    std::string list_id;
    std::optional<std::string> local_etag;
    std::optional<std::string> listed_etag;
    bool fetch;
    bool awaiting_conflict = false;
  };
  const std::string work(kWork), home(kHome);
  // Pending entries (created, modified, tombstone) are never fetched, so unpushed work is not
  // overwritten. A synced entry is skipped only when both etags are present and equal and the
  // entry belongs to the listed list.
  const Case cases[] = {
      {"no entry", false, EntryState::Synced, work, std::nullopt, "\"e1\"", true},
      {"created", true, EntryState::Created, work, std::nullopt, "\"e2\"", false},
      {"modified", true, EntryState::Modified, work, "\"e1\"", "\"e2\"", false},
      {"tombstone", true, EntryState::Deleted, work, "\"e1\"", "\"e2\"", false},
      {"synced, same etag", true, EntryState::Synced, work, "\"e1\"", "\"e1\"", false},
      {"synced, changed etag", true, EntryState::Synced, work, "\"e1\"", "\"e2\"", true},
      {"synced, no local etag", true, EntryState::Synced, work, std::nullopt, "\"e1\"", true},
      {"synced, no listed etag", true, EntryState::Synced, work, "\"e1\"", std::nullopt, true},
      {"synced, neither etag", true, EntryState::Synced, work, std::nullopt, std::nullopt, true},
      {"synced, other list", true, EntryState::Synced, home, "\"e1\"", "\"e1\"", true},
      // A conflict left waiting for the server's copy (as stored by an earlier version) gets it.
      {"synced, same etag, conflict waiting", true, EntryState::Synced, work, "\"e1\"", "\"e1\"", true, true},
  };
  // The listing spells the href percent-encoded while the entry is stored with a space; the
  // same-etag case being skipped shows both map to one task key.
  const std::string listed_href = "/dav.php/calendars/user/work/a%20b.ics";
  for (const Case& c : cases) {
    store = store_with_lists();
    if (c.entry)
      put_entry(store, "/dav.php/calendars/user/work/a b.ics", c.list_id, vtodo("a", "A"), c.state, c.local_etag);
    if (c.awaiting_conflict) {
      store.conflicts[task_key(listed_href)] = conflict_in(kWork, listed_href, vtodo("a", "Mine"), true);
    }
    // hrefs_to_fetch must not touch the store; the copy is compared field by field afterwards.
    const Store before = store;
    auto hrefs = hrefs_to_fetch(store, work, {ListedObject{listed_href, c.listed_etag}});
    EXPECT_EQ(hrefs, c.fetch ? std::vector<std::string>{listed_href} : std::vector<std::string>{}) << c.what;
    expect_same_store(store, before);
  }

  // Listing order and the listing's own spelling are kept.
  store = store_with_lists();
  put_entry(store, href_in(kWork, "b"), kWork, vtodo("b", "B"), EntryState::Synced, "\"b\"");
  // b is current and skipped, a has no listed etag and is fetched, and the result keeps the
  // listing's order and spelling: c, then a.
  auto hrefs = hrefs_to_fetch(
      store, work, {{href_in(kWork, "c"), "\"c\""}, {href_in(kWork, "b"), "\"b\""}, {href_in(kWork, "a"), {}}});
  EXPECT_EQ(hrefs, (std::vector<std::string>{href_in(kWork, "c"), href_in(kWork, "a")}));
}

// ---- apply_remote_objects ----

TEST_F(MergeTest, FetchedObjectsAreMergedByTextAndEtag) {
  // stored and versions describe the entry and its history after the merge; pending cases get a
  // nonzero last put_entry argument, which a stored object resets to 0.
  struct Case {
    const char* what;
    bool entry;
    EntryState state;
    std::string fetched_summary;
    std::optional<std::string> fetched_etag;
    bool stored;           // the entry afterwards holds the fetched object
    std::size_t versions;  // in the key's history afterwards
  };
  // A synced entry takes the fetched object when the etag changed, vanished or the text differs;
  // only a text change records history, as the previous text followed by the fetched one. Pending
  // entries and tombstones keep local work untouched.
  const Case cases[] = {
      {"new object", false, EntryState::Synced, "A", "\"e1\"", true, 0},
      {"same text, same etag", true, EntryState::Synced, "A", "\"e1\"", false, 0},
      {"same text, new etag", true, EntryState::Synced, "A", "\"e2\"", true, 0},
      {"same text, etag gone", true, EntryState::Synced, "A", std::nullopt, true, 0},
      {"new text", true, EntryState::Synced, "B", "\"e2\"", true, 2},  // "earlier" seed, then "elsewhere"
      {"entry became pending", true, EntryState::Modified, "B", "\"e2\"", false, 0},
      {"entry is a tombstone", true, EntryState::Deleted, "B", "\"e2\"", false, 0},
  };
  const std::string href = href_in(kWork, "a");
  for (const Case& c : cases) {
    store = store_with_lists();
    std::string key = task_key(href);
    if (c.entry)
      put_entry(store, href, kWork, vtodo("a", "A"), c.state, "\"e1\"", c.state == EntryState::Synced ? 0 : 9);
    const Entry before = c.entry ? store.entries.at(key) : Entry{};
    const FetchedObject object{href, vtodo("a", c.fetched_summary), c.fetched_etag};

    // The fetched href is also in the listing, so it is not treated as deleted; the ctag is stored
    // on Work, which is lists[0].
    apply_remote_objects(store, std::string(kWork), {ListedObject{href, c.fetched_etag}}, {object}, "ctag");

    const Entry want =
        c.stored ? Entry{href, std::string(kWork), c.fetched_etag, object.ics, EntryState::Synced, 0} : before;
    EXPECT_EQ(store.entries.at(key), want) << c.what;
    EXPECT_EQ(store.history[key].size(), c.versions) << c.what;
    if (c.versions == 2) {
      EXPECT_EQ(store.history[key][0].source, VersionSource::Earlier);
      EXPECT_EQ(store.history[key][1], (Version{"2025-03-01T08:15:00Z", VersionSource::Elsewhere, object.ics}));
    }
    // Tombstones have no task, so the task summary is checked only for a live entry.
    if (is_live(want)) {
      EXPECT_EQ(store.tasks.find(key)->summary, c.stored ? c.fetched_summary : "A") << c.what;
    }
    // Storing an object raises the revision once; skipping it leaves the revision at 1 while dirty
    // and the ctag are still set.
    EXPECT_EQ(store.revision, c.stored ? 2u : 1u) << c.what;
    EXPECT_TRUE(store.dirty) << c.what;
    EXPECT_EQ(store.lists[0].ctag, "ctag") << c.what;
  }
}

// Objects the calendar reader refuses are kept but not shown: the merge counts those it stored, so
// that the user is told which list and how many, once, while the rest of the list is merged.
TEST_F(MergeTest, ObjectsThatDoNotReadAreCountedForTheUsersNotice) {
  const std::string bad = href_in(kWork, "bad");
  const std::string worse = href_in(kWork, "worse");
  const std::string good = href_in(kWork, "good");
  // All three hrefs are listed, so none is treated as deleted; only their texts differ in quality.
  const std::vector<ListedObject> listing = {{bad, "\"1\""}, {worse, "\"1\""}, {good, "\"1\""}};
  const std::vector<FetchedObject> objects = {
      {bad, "garbage", "\"1\""},
      {worse, "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nno colon here\r\nEND:VTODO\r\nEND:VCALENDAR\r\n", "\"1\""},
      {good, vtodo("good", "Good"), "\"1\""}};
  // The count covers unreadable objects this merge stored: two of three here, while the good one
  // yields a task.
  const UnreadObjects unread = apply_remote_objects(store, std::string(kWork), listing, objects, "c1");
  EXPECT_EQ(unread.count, 2u);
  EXPECT_TRUE(store.tasks.contains(task_key(good)));
  // Unreadable texts are still stored as entries, just without a task.
  EXPECT_EQ(store.entries.size(), 3u);
  const std::optional<std::string> notice = unread_objects_notice(store, std::string(kWork), unread);
  ASSERT_TRUE(notice);
  // rfind with position 0 tests for a prefix; the first unreadable href in the middle of the
  // message is left unchecked.
  EXPECT_EQ(notice->rfind("2 tasks of \u201cWork\u201d could not be read and are not shown (the first: ", 0), 0u)
      << *notice;
  EXPECT_TRUE(notice->ends_with("); the rest of the list is up to date.")) << *notice;

  // Unchanged on the server, they are neither counted nor told of again.
  const UnreadObjects again = apply_remote_objects(store, std::string(kWork), listing, objects, "c2");
  // Same etags mean nothing is stored again, so nothing is counted and no notice is made.
  EXPECT_EQ(again.count, 0u);
  EXPECT_FALSE(unread_objects_notice(store, std::string(kWork), again));
  const UnreadObjects one =
      apply_remote_objects(store, std::string(kWork), listing, {{bad, "still garbage", "\"2\""}}, "c3");
  EXPECT_EQ(unread_objects_notice(store, std::string(kWork), one)
                ->rfind("1 task of \u201cWork\u201d could not be read and is not shown", 0),
            0u);
}

// Home holds an entry under the encoded spelling. The Work href with a space is a different key;
// the moved href decodes to Home's key.
TEST_F(MergeTest, FetchedObjectTakesItsKeyFromAnotherListAndUnreadableTextIsKept) {
  put_entry(store, "/dav.php/calendars/user/home/a%20b.ics", kHome, vtodo("a", "A"), EntryState::Synced, "\"e1\"");
  const std::string href = "/dav.php/calendars/user/work/a b.ics";   // another key
  const std::string moved = "/dav.php/calendars/user/home/a b.ics";  // the same key, spelt otherwise
  apply_remote_objects(store, std::string(kWork), {{href, "\"x\""}, {moved, "\"e2\""}},
                       {FetchedObject{href, "garbage", "\"x\""}, FetchedObject{moved, vtodo("a", "A"), "\"e2\""}},
                       std::nullopt);
  // The unreadable text is kept verbatim but makes no task.
  EXPECT_EQ(store.entries.at(task_key(href)).ics, "garbage");
  EXPECT_FALSE(store.tasks.contains(task_key(href)));
  const Entry& entry = store.entries.at(task_key(moved));
  // The entry takes the listing's spelling and moves to Work, and its task follows; with a null
  // ctag nothing is recorded for Work.
  EXPECT_EQ(entry.href, moved);
  EXPECT_EQ(entry.list_id, kWork);
  EXPECT_EQ(store.tasks.find(task_key(moved))->list_id, kWork);
}

TEST_F(MergeTest, ObjectsMissingFromTheListingWereDeletedOnTheServer) {
  const std::string work(kWork);
  const std::string listed = put_entry(store, href_in(kWork, "l"), kWork, vtodo("l", "L"));
  const std::string gone = put_entry(store, href_in(kWork, "g"), kWork, vtodo("g", "G"));
  // A pending entry of Work must survive deletion by the listing, like the entry of Home.
  const std::string pending =
      put_entry(store, href_in(kWork, "p"), kWork, vtodo("p", "P"), EntryState::Modified, "\"e1\"", 4);
  const std::string elsewhere = put_entry(store, href_in(kHome, "h"), kHome, vtodo("h", "H"));
  // The conflict on gone waits for the server's copy; server-side deletion must end that wait.
  store.conflicts[gone] = conflict_in(kWork, href_in(kWork, "g"), vtodo("g", "Mine"), true);
  // Saved by earlier deletions: an undo must not bring back what the server deleted since.
  store.undo[1] = {{gone, store.entries.at(gone)}, {pending, store.entries.at(pending)}};

  // The listing spells the listed href otherwise; the key decides.
  apply_remote_objects(store, work, {{"/dav.php/calendars/user/%77ork/l.ics", "\"e1\""}}, {}, "c");
  // Matching by task key keeps listed despite its different spelling.
  EXPECT_EQ(store.entries.count(listed), 1u);
  EXPECT_EQ(store.entries.count(gone), 0u);
  EXPECT_FALSE(store.tasks.contains(gone));
  EXPECT_EQ(store.entries.count(pending), 1u);
  EXPECT_EQ(store.entries.count(elsewhere), 1u);
  // The conflict stays but records that the server deleted the entry and no longer waits.
  EXPECT_TRUE(store.conflicts.at(gone).remote_deleted);
  EXPECT_FALSE(store.conflicts.at(gone).awaiting);
  // The undo copy of gone becomes a tombstone; the pending copy is left as it was.
  EXPECT_EQ(store.undo.at(1)[0].second.state, EntryState::Deleted);
  EXPECT_EQ(store.undo.at(1)[1].second.state, EntryState::Modified);
  // Removing one entry raises the revision once.
  EXPECT_EQ(store.revision, 2u);

  // An empty listing removes every synced entry of the list, and nothing else.
  apply_remote_objects(store, work, {}, {}, "c");
  EXPECT_EQ(store.entries.count(listed), 0u);
  EXPECT_EQ(store.entries.count(pending), 1u);
  EXPECT_EQ(store.entries.count(elsewhere), 1u);
  // The second removal raises it once more.
  EXPECT_EQ(store.revision, 3u);

  // Nothing to remove: the revision stays, the ctag (even none) is stored, dirty is set.
  store.dirty = false;
  apply_remote_objects(store, work, {}, {}, std::nullopt);
  // No removal leaves the revision at 3, while the null ctag overwrites Work's stored one.
  EXPECT_EQ(store.revision, 3u);
  EXPECT_EQ(store.lists[0].ctag, std::nullopt);
  EXPECT_TRUE(store.dirty);

  // A ctag for an unknown list is dropped.
  apply_remote_objects(store, "/nope/", {}, {}, "x");
  // No list gains a ctag and, since Work's was just cleared, every ctag stays none.
  for (const TaskList& list : store.lists) EXPECT_EQ(list.ctag, std::nullopt);
}

// The conflict waits for the server's copy of a synced entry.
TEST_F(MergeTest, AFetchEndsTheWaitOfAConflictUnlessTheEntryIsPending) {
  const std::string href = href_in(kWork, "a");
  const std::string key = put_entry(store, href, kWork, vtodo("a", "Server"), EntryState::Synced, "\"e1\"");
  store.conflicts[key] = conflict_in(kWork, href, vtodo("a", "Mine"), true);
  // Unchanged object: the conflict still stops waiting.
  apply_remote_objects(store, std::string(kWork), {{href, "\"e1\""}},
                       {FetchedObject{href, vtodo("a", "Server"), "\"e1\""}}, "c");
  // Receiving the object ends the wait even when it is unchanged; since nothing is stored the
  // revision stays at 1.
  EXPECT_FALSE(store.conflicts.at(key).awaiting);
  EXPECT_EQ(store.revision, 1u);

  store.conflicts[key].awaiting = true;
  // Once the entry is pending the fetched object is not applied, so the conflict keeps waiting.
  store.entries[key].state = EntryState::Modified;
  apply_remote_objects(store, std::string(kWork), {{href, "\"e2\""}},
                       {FetchedObject{href, vtodo("a", "New"), "\"e2\""}}, "c");
  EXPECT_TRUE(store.conflicts.at(key).awaiting);
}

// A conflict is removed when its sides agree: the local text reads as the same task as the synced
// entry, apart from sort order, or it is a deletion with nothing left on either side.
TEST_F(MergeTest, ConflictsWhoseSidesAgreeAreCleanedUp) {
  struct Case {
    const char* what;
    std::optional<std::string> local;  // the conflict's local text
    bool entry;                        // a synced entry of the key holds "Server" (sort order 1)
    bool awaiting;
    bool remote_deleted;
    bool removed;
  };
  // Conflicts stay when the content differs, the local text does not read, the server deleted a
  // still-edited task, a task or entry remains after a local deletion, or the conflict is still
  // waiting.
  const Case cases[] = {
      {"same content, other sort order", vtodo("a", "Server", "X-APPLE-SORT-ORDER:7\r\n"), true, false, false, true},
      {"other content", vtodo("a", "Mine"), true, false, false, false},
      {"unreadable local text", std::string("garbage"), true, false, false, false},
      {"local text, no task", vtodo("a", "Server"), false, false, false, false},
      {"local deletion, nothing left", std::nullopt, false, false, false, true},
      {"local deletion, task still there", std::nullopt, true, false, false, false},
      {"deleted here and on the server", std::nullopt, false, false, true, true},
      {"same content but deleted on the server", vtodo("a", "Server"), true, false, true, false},
      {"awaiting", std::nullopt, false, true, false, false},
  };
  // The conflicts lie in Home; the merge of Work cleans up all of them.
  const std::string href = href_in(kHome, "a");
  for (const Case& c : cases) {
    store = store_with_lists();
    const std::string key = task_key(href);
    if (c.entry) put_entry(store, href, kHome, vtodo("a", "Server", "X-APPLE-SORT-ORDER:1\r\n"));
    store.conflicts[key] = conflict_in(kHome, href, c.local, c.awaiting, c.remote_deleted);
    // An empty merge of Work still sweeps conflicts in every list; each removal raises the
    // revision by one.
    apply_remote_objects(store, std::string(kWork), {}, {}, "c");
    EXPECT_EQ(store.conflicts.count(key), c.removed ? 0u : 1u) << c.what;
    EXPECT_EQ(store.revision, c.removed ? 2u : 1u) << c.what;
  }

  // A local deletion whose entry is still there (an unreadable text, no task) stays.
  store = store_with_lists();
  // The entry exists though its text makes no task, so the local deletion has not been mirrored
  // and the conflict stays.
  const std::string key = put_entry(store, href, kHome, "garbage");
  store.conflicts[key] = conflict_in(kHome, href, std::nullopt);
  apply_remote_objects(store, std::string(kWork), {}, {}, "c");
  EXPECT_EQ(store.conflicts.count(key), 1u);
}

TEST_F(MergeTest, AMergeThatSettlesConflictsRaisesTheRevisionPerRemovalAndOnceForTheObjects) {
  const std::string work(kWork);
  const std::string a = href_in(kWork, "a"), b = href_in(kWork, "b");
  put_entry(store, a, kWork, vtodo("a", "Old"), EntryState::Synced, "\"1\"");
  // Neither conflict agrees before the fetch: a's entry holds Old and b has no entry at all.
  store.conflicts[task_key(a)] = conflict_in(kWork, a, vtodo("a", "Agreed"), true);
  store.conflicts[task_key(b)] = conflict_in(kWork, b, vtodo("b", "Agreed too"), true);
  // Both fetched objects match their conflicts' local texts, so once stored the conflicts settle
  // in the same merge.
  apply_remote_objects(
      store, work, {{a, "\"2\""}, {b, "\"1\""}},
      {FetchedObject{a, vtodo("a", "Agreed"), "\"2\""}, FetchedObject{b, vtodo("b", "Agreed too"), "\"1\""}}, "c");
  EXPECT_TRUE(store.conflicts.empty());
  // Starting from 1: one raise for storing the objects together and one per conflict removed,
  // giving 4.
  EXPECT_EQ(store.revision, 4u);  // two removals, one for the stored objects
  // A newly stored object gets version 0, like any entry filled from the server.
  EXPECT_EQ(store.entries.at(task_key(b)).version, 0u);
}
