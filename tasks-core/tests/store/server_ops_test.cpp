/*
 * Tests the store operations that follow the server: switching or clearing the signed-in account,
 * adding, editing and dropping lists, gathering and ordering pending changes, and stamping the
 * sync time. Each test builds a store from the shared fixtures, runs one operation and checks the
 * store's contents. It also checks that the operation raises revision by one and sets dirty. The
 * helpers build an account, a store holding every kind of data an account owns, and two predicates
 * that tell whether all of that data is present or all of it is gone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "base/clock.hpp"
#include "store/server_ops.hpp"
#include "store_fixtures.hpp"

using namespace tasks_core;
using namespace tasks_core::store_test;

namespace {

// The principal URL is built from the user name, so "alice" gives "/dav.php/principals/alice/"; an
// account that differs in user therefore differs in principal too.
Account account_of(std::string server, std::string user, std::string home, bool accept_invalid = false) {
  return Account{std::move(server), std::move(user), "/dav.php/principals/" + user + "/", std::move(home),
                 accept_invalid};
}

// A signed-in store holding something of every kind an account owns.
Store full_store() {
  // Revision starts at 10 so one operation must leave 11. next_version 40 and next_undo_token 5
  // are set so the tests can check that emptying the store leaves these counters alone.
  Store store = store_with_lists();
  store.account = account_of("https://a.example/", "alice", "/dav.php/calendars/alice/");
  store.last_sync = "2025-02-01T00:00:00Z";
  const std::string key = put_entry(store, href_in(kWork, "a"), kWork, vtodo("a", "A"));
  // Undo token 4 sits just below next_undo_token 5.
  store.undo[4] = UndoBatch{{key, store.entries.at(key)}};
  store.conflicts[key] = Conflict{href_in(kWork, "a"), std::string(kWork), "2025-02-01T00:00:00Z", std::nullopt};
  store.history[key] = {Version{"2025-02-01T00:00:00Z", VersionSource::Here, vtodo("a", "A")}};
  store.events.push_back(CachedEvents{"2025-03-01", "2025-03-31", "2025-03-01T00:00:00Z", {}});
  store.revision = 10;
  store.next_version = 40;
  store.next_undo_token = 5;
  return store;
}

// Every collection must be non-empty and last_sync set. A store emptied only in part satisfies
// neither this nor holds_no_account_data, so each check asks one predicate to be true instead of
// negating the other.
bool holds_account_data(const Store& store) {
  return !store.lists.empty() && !store.entries.empty() && !store.tasks.empty() && !store.undo.empty() &&
         !store.conflicts.empty() && !store.history.empty() && !store.events.empty() && store.last_sync;
}

bool holds_no_account_data(const Store& store) {
  return store.lists.empty() && store.entries.empty() && store.tasks.empty() && store.undo.empty() &&
         store.conflicts.empty() && store.history.empty() && store.events.empty() && !store.last_sync;
}

// Only key and state are filled, which is all the sort test reads.
PendingChange change(std::string key, EntryState state) {
  PendingChange c;
  c.key = std::move(key);
  c.state = state;
  return c;
}

}  // namespace

// ---- account ----

TEST(SetAccountTest, OnlyAnotherUserOrHomeEmptiesTheStore) {
  struct Case {
    const char* what;
    Account account;
    bool keeps;
  };
  // A change of server or of the certificate switch alone keeps the data. A change of home or user
  // empties it, and the user comparison is case-sensitive: "Alice" counts as another user than
  // "alice".
  const Case cases[] = {
      {"same user and home, other server and certificate switch",
       account_of("https://b.example/", "alice", "/dav.php/calendars/alice/", true), true},
      {"other home", account_of("https://a.example/", "alice", "/dav.php/calendars/alice2/"), false},
      {"other user", account_of("https://a.example/", "bob", "/dav.php/calendars/alice/"), false},
      {"user differing in case only", account_of("https://a.example/", "Alice", "/dav.php/calendars/alice/"), false},
  };
  for (const Case& c : cases) {
    Store store = full_store();
    set_account(store, c.account);
    EXPECT_EQ(store.account, c.account) << c.what;
    // Keeping and emptying both bump revision 10 to 11 and set dirty, while the version and undo
    // counters survive the emptying unchanged.
    EXPECT_EQ(c.keeps ? holds_account_data(store) : holds_no_account_data(store), true) << c.what;
    EXPECT_EQ(store.revision, 11u) << c.what;
    EXPECT_TRUE(store.dirty) << c.what;
    EXPECT_EQ(store.next_version, 40u) << c.what;
    EXPECT_EQ(store.next_undo_token, 5u) << c.what;
  }

  // A store without an account is emptied before the first account goes in.
  Store store = full_store();
  // With no account to compare against, set_account empties the store even though the new account
  // matches the data's old owner.
  store.account.reset();
  set_account(store, account_of("https://a.example/", "alice", "/dav.php/calendars/alice/"));
  EXPECT_TRUE(holds_no_account_data(store));
  EXPECT_TRUE(store.account);
}

TEST(ClearAccountTest, AnswersTheAccountAndEmptiesTheStore) {
  Store store = full_store();
  const Account account = *store.account;
  // clear_account answers the account it removed.
  EXPECT_EQ(clear_account(store), account);
  EXPECT_FALSE(store.account);
  EXPECT_TRUE(holds_no_account_data(store));
  EXPECT_EQ(store.revision, 11u);
  EXPECT_TRUE(store.dirty);
  EXPECT_EQ(store.next_version, 40u);

  // dirty is reset so the second call shows that clearing an already signed-out store still marks
  // the store dirty. It answers nullopt and still raises revision from 11 to 12.
  store.dirty = false;
  EXPECT_EQ(clear_account(store), std::nullopt);
  EXPECT_EQ(store.revision, 12u);
  EXPECT_TRUE(store.dirty);
}

// ---- lists ----

TEST(ListOpsTest, AddListReplacesTheSameIdAndAppends) {
  Store store = store_with_lists();
  store.lists[0].ctag = "c1";
  store.lists[0].order = 3;
  // kWork is already at index 0 with ctag "c1" and order 3. The old list is removed and the new
  // one appended, so Home and Archive move up and nothing is carried over from the old list.
  add_list(store, std::string(kWork), "New work", std::string("#FF0000"));

  ASSERT_EQ(store.lists.size(), 3u);
  EXPECT_EQ(store.lists[0].id, kHome);
  EXPECT_EQ(store.lists[1].id, kArchive);
  TaskList expected = task_list(kWork, "New work");
  expected.color = "#FF0000";
  EXPECT_EQ(store.lists[2], expected);  // no order, not read-only, no ctag
  EXPECT_EQ(store.revision, 2u);
  EXPECT_TRUE(store.dirty);

  // An id not yet present is simply appended, and a nullopt color stays unset.
  add_list(store, "/dav.php/calendars/user/new/", "Plain", std::nullopt);
  EXPECT_EQ(store.lists.size(), 4u);
  EXPECT_EQ(store.lists[3].color, std::nullopt);
}

TEST(ListOpsTest, EditListChangesOnlyWhatIsGiven) {
  struct Case {
    std::optional<std::string> name;
    std::optional<std::string> color;
    std::string want_name;
    std::optional<std::string> want_color;
  };
  // A nullopt field is left as it was. The last case changes nothing, but edit_list still raises
  // revision and sets dirty.
  const Case cases[] = {
      {"Job", std::nullopt, "Job", "#111111"},
      {std::nullopt, "#222222", "Home", "#222222"},
      {"Job", "#222222", "Job", "#222222"},
      {std::nullopt, std::nullopt, "Home", "#111111"},  // still counts as a change
  };
  for (const Case& c : cases) {
    Store store = store_with_lists();
    // A second list with the same id as index 1 is appended at index 3 so the test can show that
    // only the first match is edited.
    store.lists.push_back(task_list(kHome, "Second with the same id"));
    store.lists[1].color = "#111111";
    edit_list(store, std::string(kHome), c.name, c.color);
    EXPECT_EQ(store.lists[1].name, c.want_name);
    EXPECT_EQ(store.lists[1].color, c.want_color);
    EXPECT_EQ(store.lists[3].name, "Second with the same id");  // only the first match
    EXPECT_EQ(store.revision, 2u);
    EXPECT_TRUE(store.dirty);
  }

  // An unknown id leaves the store equal to a fresh fixture, revision and dirty included, unlike
  // drop_list below.
  Store store = store_with_lists();
  const Store before = store_with_lists();
  edit_list(store, "/nope/", std::string("X"), std::string("#000000"));
  expect_same_store(store, before);
}

TEST(ListOpsTest, DropListRemovesEveryEntryOfTheListButKeepsConflictsAndHistory) {
  Store store = store_with_lists();
  const std::string synced = put_entry(store, href_in(kWork, "s"), kWork, vtodo("s", "S"));
  // The trailing numbers are the values that pending_changes reports back, as seen in the next
  // test; here they only give the created and deleted entries their pending state.
  const std::string created = put_entry(store, href_in(kWork, "c"), kWork, vtodo("c", "C"), EntryState::Created, {}, 3);
  const std::string gone = put_entry(store, href_in(kWork, "d"), kWork, vtodo("d", "D"), EntryState::Deleted, {}, 4);
  const std::string other = put_entry(store, href_in(kHome, "h"), kHome, vtodo("h", "H"));
  store.conflicts[synced] = Conflict{href_in(kWork, "s"), std::string(kWork), "2025-03-01T00:00:00Z", std::nullopt};
  store.history[synced] = {Version{"2025-03-01T00:00:00Z", VersionSource::Here, vtodo("s", "S")}};

  drop_list(store, std::string(kWork));
  EXPECT_EQ(store.lists.size(), 2u);
  // Entries of the dropped list go whatever their state (synced, created, tombstone) and so do
  // their tasks. The conflict and history keyed by the synced entry stay.
  EXPECT_EQ(store.entries.size(), 1u);
  EXPECT_EQ(store.entries.count(other), 1u);
  EXPECT_EQ(store.tasks.size(), 1u);
  EXPECT_FALSE(store.tasks.contains(synced) || store.tasks.contains(created) || store.tasks.contains(gone));
  EXPECT_EQ(store.conflicts.count(synced), 1u);
  EXPECT_EQ(store.history.count(synced), 1u);
  EXPECT_EQ(store.revision, 2u);

  // Dropping an unknown id is not a no-op: revision still goes from 2 to 3 and dirty is set again.
  store.dirty = false;
  drop_list(store, "/nope/");
  EXPECT_EQ(store.revision, 3u);
  EXPECT_TRUE(store.dirty);
}

// ---- pending changes ----

TEST(PendingChangesTest, ListsEveryPendingEntryWithItsTitle) {
  Store store = store_with_lists();
  put_entry(store, href_in(kWork, "s"), kWork, vtodo("s", "Synced"));
  // The percent-encoded href is reported as stored, not decoded.
  const std::string created_href = "/dav.php/calendars/user/work/a%20b.ics";
  const std::string created = put_entry(store, created_href, kWork, vtodo("c", "New"), EntryState::Created, {}, 5);
  const std::string modified =
      put_entry(store, href_in(kWork, "m"), kWork, vtodo("m", "Edited"), EntryState::Modified, "\"e7\"", 6);
  const std::string tombstone =
      put_entry(store, href_in(kHome, "d"), kHome, vtodo("d", "Last words"), EntryState::Deleted, "\"e8\"", 7);
  const std::string broken =
      put_entry(store, href_in(kHome, "x"), kHome, "not a calendar", EntryState::Modified, std::nullopt, 8);

  // Only the synced entry is left out; four of the five entries are pending.
  auto changes = pending_changes(store);
  ASSERT_EQ(changes.size(), 4u);
  std::map<std::string, PendingChange> by_key;
  // The order of pending_changes is not assumed, so results are looked up by key.
  for (auto& c : changes) by_key[c.key] = c;

  // Fields in order: key, href, calendar text, title read from it, etag, the number given to
  // put_entry, state.
  EXPECT_EQ(by_key.at(created),
            (PendingChange{created, created_href, vtodo("c", "New"), "New", std::nullopt, 5, EntryState::Created}));
  EXPECT_EQ(by_key.at(modified), (PendingChange{modified, href_in(kWork, "m"), vtodo("m", "Edited"), "Edited", "\"e7\"",
                                                6, EntryState::Modified}));
  EXPECT_EQ(by_key.at(tombstone), (PendingChange{tombstone, href_in(kHome, "d"), vtodo("d", "Last words"), "Last words",
                                                 "\"e8\"", 7, EntryState::Deleted}));
  // Text that does not parse still yields a pending change with its text kept and an empty title.
  EXPECT_EQ(by_key.at(broken).title, "");
  EXPECT_EQ(by_key.at(broken).ics, "not a calendar");

  EXPECT_EQ(pending_count(store), 4u);  // tombstone and unreadable text included
  EXPECT_EQ(pending_count(store_with_lists()), 0u);
}

TEST(PendingChangesTest, SortPutsDeletionsFirstThenModificationsThenCreationsStably) {
  const std::vector<PendingChange> input = {
      change("C1", EntryState::Created), change("M1", EntryState::Modified), change("D1", EntryState::Deleted),
      change("C2", EntryState::Created), change("D2", EntryState::Deleted),  change("M2", EntryState::Modified),
  };
  std::vector<std::string> order;
  for (const PendingChange& c : sort_pending_changes(input)) order.push_back(c.key);
  // Deletions come before modifications, which come before creations. Within each group the input
  // order holds: D1 before D2, M1 before M2, C1 before C2.
  EXPECT_EQ(order, (std::vector<std::string>{"D1", "D2", "M1", "M2", "C1", "C2"}));
  EXPECT_TRUE(sort_pending_changes({}).empty());
}

TEST(MarkSyncedTest, StampsWholeSecondsInUtc) {
  Store store;
  // The clock is 700 ms past base_time. The stamp shows the whole second 08:15:00, so the fraction
  // is dropped rather than rounded up.
  ScopedClock clock{base_time() + std::chrono::milliseconds{700}};
  mark_synced(store);
  EXPECT_EQ(store.last_sync, "2025-03-01T08:15:00Z");
  // A default store starts at revision 1, so one operation gives 2.
  EXPECT_EQ(store.revision, 2u);
  EXPECT_TRUE(store.dirty);
}
