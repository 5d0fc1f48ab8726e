/*
 * Checks the store's building blocks one at a time: how an href becomes a task key, the text forms
 * of entry states and version sources, the counters of a fresh store, entry and list lookups,
 * re-indexing of a single entry with its warnings, the list ids the entries name, the child and
 * UID lookups of the task map across copies, and the bounded cache of fetched event ranges. Most
 * tests start from the fixtures' three lists and put entries in directly, so each call is checked
 * apart from the operations that normally reach it. Several also check that a lookup, a re-index
 * or a cache write leaves the revision alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>

#include "base/clock.hpp"
#include "base/log.hpp"
#include "result_checks.hpp"
#include "store/store.hpp"
#include "store_fixtures.hpp"

using namespace tasks_core;
using namespace tasks_core::store_test;

// Each case pairs an href with the key it must give. A percent sign with two hex digits decodes in
// either case, so %4a gives J. Bytes that do not form valid UTF-8 become U+FFFD. A lone percent
// sign or one followed by non-hex digits stays as written. A plus sign stays a plus, not a space.
// %2541 gives %41 because the result is not decoded a second time.
TEST(TaskKeyTest, DecodesPercentEscapesAndRepairsUtf8) {
  struct Case {
    std::string href;
    std::string key;
  };
  const Case cases[] = {
      {"/cal/a%20b.ics", "/cal/a b.ics"},
      {"/cal/a b.ics", "/cal/a b.ics"},
      {"/cal/%E2%9C%93.ics", "/cal/\u2713.ics"},
      {"/cal/%e2%9c%93.ics", "/cal/\u2713.ics"},
      {"/cal/%ff.ics", "/cal/\uFFFD.ics"},
      {"/cal/100%.ics", "/cal/100%.ics"},
      {"/cal/%4.ics", "/cal/%4.ics"},
      {"/cal/%zz.ics", "/cal/%zz.ics"},
      {"/cal/a+b.ics", "/cal/a+b.ics"},
      {"/cal/%4a.ics", "/cal/J.ics"},
      {"/cal/%2541.ics", "/cal/%41.ics"},  // decoded once only
      {"", ""},
  };
  // The href is streamed with a failure so the broken case is named in the output.
  for (const Case& c : cases) EXPECT_EQ(task_key(c.href), c.key) << c.href;
}

// Names must map both ways, and parsing is exact: empty text, other capitalisations, unknown words
// and a trailing space all give no value.
TEST(StoreNamesTest, StateAndSourceTextsRoundTrip) {
  const std::pair<EntryState, std::string_view> states[] = {{EntryState::Synced, "synced"},
                                                            {EntryState::Created, "created"},
                                                            {EntryState::Modified, "modified"},
                                                            {EntryState::Deleted, "deleted"}};
  for (const auto& [state, name] : states) {
    EXPECT_EQ(entry_state_name(state), name);
    EXPECT_EQ(enum_from_text<EntryState>(name), state);
  }
  const std::pair<VersionSource, std::string_view> sources[] = {{VersionSource::Created, "created"},
                                                                {VersionSource::Here, "here"},
                                                                {VersionSource::Elsewhere, "elsewhere"},
                                                                {VersionSource::Earlier, "earlier"}};
  for (const auto& [source, name] : sources) {
    EXPECT_EQ(enum_text(source), name);
    EXPECT_EQ(enum_from_text<VersionSource>(name), source);
  }
  for (std::string_view bad : {"", "Synced", "SYNCED", "gone", "deleted "}) {
    EXPECT_FALSE(enum_from_text<EntryState>(bad)) << bad;
    EXPECT_FALSE(enum_from_text<VersionSource>(bad)) << bad;
  }
  // Pins the numbers of the last enumerators, so inserting or reordering values fails here.
  EXPECT_EQ(static_cast<int>(EntryState::Deleted), 3);
  EXPECT_EQ(static_cast<int>(VersionSource::Earlier), 3);
}

// A fresh store starts its revision, version and undo-token counters at one and is not dirty.
TEST(StoreTest, FreshStoreAndVersionStamps) {
  Store store;
  EXPECT_EQ(store.revision, 1u);
  EXPECT_EQ(store.next_version, 1u);
  EXPECT_EQ(store.next_undo_token, 1u);
  EXPECT_FALSE(store.dirty);
  // The counter is raised before the stamp, which takes the new value.
  EXPECT_EQ(take_version_stamp(store), 2u);
  // With the counter raised first, the first stamp is 2, and next_version then equals the stamp
  // just handed out rather than the next one to give.
  EXPECT_EQ(store.next_version, 2u);
  EXPECT_EQ(take_version_stamp(store), 3u);
}

// A time 700 ms past 08:15:00 still prints 08:15:00Z, so the fraction is cut off, not rounded up.
TEST(StoreTest, UtcTimeTextHasWholeSeconds) {
  EXPECT_EQ(utc_time_text(base_time()), "2025-03-01T08:15:00Z");
  EXPECT_EQ(utc_time_text(base_time() + std::chrono::milliseconds{700}), "2025-03-01T08:15:00Z");
}

// A tombstoned entry, an unknown href and an empty id all fail with the same NotFound error and
// its user-facing message.
TEST(FindLiveEntryTest, UnknownAndTombstoneAreGone) {
  Store store = store_with_lists();
  const std::string key = put_entry(store, "/dav.php/calendars/user/work/a%20b.ics", kWork, vtodo("a", "A"));
  put_entry(store, href_in(kWork, "dead"), kWork, vtodo("dead", "Dead"), EntryState::Deleted);
  const Store before = store;

  for (std::string id : {href_in(kWork, "dead"), href_in(kWork, "nope"), std::string()}) {
    const CoreError error = failure_of(find_live_entry(store, id));
    EXPECT_EQ(error, task_gone_error()) << id;
    EXPECT_EQ(error.kind, CoreError::Kind::NotFound);
    EXPECT_EQ(core_error_message(error), "This task no longer exists");
  }
  // Failed lookups must leave every field as it was, derived tasks and pending keys included.
  expect_same_store(store, before);

  // Both spellings of the href name the same object; the entry keeps its own spelling.
  for (std::string id : {"/dav.php/calendars/user/work/a%20b.ics", "/dav.php/calendars/user/work/a b.ics"}) {
    auto found = find_live_entry(store, id);
    ASSERT_TRUE(found.ok()) << id;
    // The lookup goes through the task key, so the escaped and unescaped forms reach the same
    // entry, while the href stored in it keeps its escapes.
    EXPECT_EQ(found->key, key);
    EXPECT_EQ(found->entry.href, "/dav.php/calendars/user/work/a%20b.ics");
  }
}

// Unlike entry lookup, list ids are compared byte for byte, so the unescaped spelling of an
// escaped id is not found. A read-only list fails with an invalid error that names the list
// instead of not-found.
TEST(WritableListTest, MissingReadOnlyAndWritable) {
  Store store = store_with_lists();
  store.lists.push_back(task_list("/cal/my%20list/", "Mine"));

  struct Case {
    std::string id;
    std::optional<CoreError> error;
  };
  const Case cases[] = {
      {std::string(kWork), std::nullopt},
      {"/cal/my%20list/", std::nullopt},
      {"/cal/my list/", CoreError::not_found("This list no longer exists")},  // byte for byte, not by key
      {"nope", CoreError::not_found("This list no longer exists")},
      {std::string(kArchive), CoreError::invalid("\xE2\x80\x9C"
                                                 "Archive"
                                                 "\xE2\x80\x9D is read-only")},
  };
  for (const Case& c : cases) {
    auto list = writable_list(store, c.id);
    if (c.error) {
      EXPECT_EQ(failure_of(list), *c.error) << c.id;
    } else {
      EXPECT_EQ(ok_value(list).id, c.id);
    }
  }
  // The first list of an id answers.
  store.lists.push_back(task_list(kHome, "Second Home", true));
  // The second list under the Home id is read-only, yet the earlier, writable one is returned, so
  // the search stops at the first id match.
  EXPECT_EQ(ok_value(writable_list(store, kHome)).name, "Home");
}

// The task follows the entry's current state: Synced gives a task not marked pending, Modified
// marks it pending, Deleted removes it, and a key with no entry leaves the index untouched.
TEST(ReindexEntryTest, FollowsEntryStateAndLogsUnreadableTextEachTime) {
  Store store = store_with_lists();
  const std::string key = put_entry(store, href_in(kWork, "a"), kWork, vtodo("a", "A"));
  ASSERT_NE(store.tasks.find(key), nullptr);
  EXPECT_FALSE(store.tasks.find(key)->pending);
  EXPECT_EQ(store.tasks.find(key)->id, href_in(kWork, "a"));
  EXPECT_EQ(store.tasks.find(key)->list_id, kWork);

  store.entries[key].state = EntryState::Modified;
  reindex_entry(store, key);
  EXPECT_TRUE(store.tasks.find(key)->pending);

  store.entries[key].state = EntryState::Deleted;
  reindex_entry(store, key);
  EXPECT_EQ(store.tasks.find(key), nullptr);

  store.entries.erase(key);
  reindex_entry(store, key);  // nothing there: nothing happens
  EXPECT_EQ(store.tasks.find(key), nullptr);

  // Text that does not parse and a calendar holding only an event both give no task, while the
  // entry itself stays in its state.
  LogCapture capture;
  const std::string bad = put_entry(store, "/c/x.ics", kWork, "not a calendar", EntryState::Created);
  const std::string no_task = put_entry(store, "/c/e.ics", kWork,
                                        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:e\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  reindex_entry(store, bad);
  EXPECT_EQ(store.entries.count(bad), 1u);  // the entry stays, in its state
  EXPECT_EQ(store.entries[bad].state, EntryState::Created);
  EXPECT_EQ(store.tasks.find(bad), nullptr);
  EXPECT_EQ(store.tasks.find(no_task), nullptr);

  const auto records = capture.records();
  // Three warnings: one as put_entry indexes each of the two entries, and one more when the bad
  // entry is re-indexed explicitly, so nothing suppresses repeats.
  ASSERT_EQ(records.size(), 3u);
  for (const LogRecord& record : records) {
    EXPECT_EQ(record.level, LogLevel::Warn);
    EXPECT_EQ(record.target, "tasks_core::store");
  }
  // The parser's own detail follows this fixed prefix, so only the start is compared; the repeat
  // must match the first message exactly.
  EXPECT_TRUE(records[0].message.starts_with("skipping unreadable task /c/x.ics: invalid iCalendar data: "))
      << records[0].message;
  EXPECT_EQ(records[1].message, "skipping unreadable task /c/e.ics: the calendar object does not contain a task");
  EXPECT_EQ(records[2].message, records[0].message);

  // Re-indexing changes neither marker.
  EXPECT_EQ(store.revision, 1u);
  EXPECT_FALSE(store.dirty);
}

// Twelve lists of three entries each. The ids are the distinct lists of the entries: a list drops
// out once its last entry is erased, and a tombstoned entry still counts.
TEST(EntryListIdsTest, FollowTheEntriesOfManyLists) {
  Store store;
  std::unordered_set<std::string> want;
  for (int i = 0; i < 12; ++i) {
    const std::string list = "/l" + std::to_string(i) + "/";
    want.insert(list);
    for (int j = 0; j < 3; ++j) put_entry(store, list + std::to_string(j) + ".ics", list, vtodo("u", "T"));
  }
  EXPECT_EQ(entry_list_ids(store), want);
  for (int j = 0; j < 3; ++j) erase_entry(store, task_key("/l0/" + std::to_string(j) + ".ics"));
  want.erase("/l0/");
  EXPECT_EQ(entry_list_ids(store), want);
  put_entry(store, "/new/a.ics", "/new/", vtodo("a", "A"), EntryState::Deleted);
  want.insert("/new/");
  EXPECT_EQ(entry_list_ids(store), want);
}

// children_of maps a parent UID to the keys of the tasks naming it, even when the child is in
// another list; list_has_uid matches within one list, and case-sensitively.
TEST(TaskMapTest, ChildAndUidLookupsFollowEveryChange) {
  Store store = store_with_lists();
  const std::string parent = put_entry(store, href_in(kWork, "p"), kWork, vtodo("p", "Parent"));
  const std::string child = put_entry(store, href_in(kHome, "c"), kHome, vtodo("c", "Child", parent_line("p")));
  EXPECT_EQ(store.tasks.children_of("p"), std::vector<std::string>{child});
  EXPECT_TRUE(list_has_uid(store, "p", std::string(kWork)));
  EXPECT_FALSE(list_has_uid(store, "p", std::string(kHome)));
  EXPECT_FALSE(list_has_uid(store, "P", std::string(kWork)));

  // The child's text changes its parent: the old link goes.
  store.entries[child].ics = vtodo("c", "Child", parent_line("q"));
  reindex_entry(store, child);
  EXPECT_TRUE(store.tasks.children_of("p").empty());
  EXPECT_EQ(store.tasks.children_of("q"), std::vector<std::string>{child});

  // The parent's UID changes: the old UID is no longer found.
  store.entries[parent].ics = vtodo("p2", "Parent");
  reindex_entry(store, parent);
  EXPECT_FALSE(list_has_uid(store, "p", std::string(kWork)));
  EXPECT_TRUE(list_has_uid(store, "p2", std::string(kWork)));

  // A second task with the same UID in another list; removing one keeps the other.
  const std::string twin = put_entry(store, href_in(kHome, "p2"), kHome, vtodo("p2", "Twin"));
  EXPECT_TRUE(list_has_uid(store, "p2", std::string(kHome)));
  // This erases from the task map alone, with the entry left in place, so the UID lookup is tested
  // on the map's own bookkeeping.
  store.tasks.erase(twin);
  EXPECT_FALSE(list_has_uid(store, "p2", std::string(kHome)));
  EXPECT_TRUE(list_has_uid(store, "p2", std::string(kWork)));

  // Clearing the map empties the child and UID lookups along with the tasks.
  store.tasks.clear();
  EXPECT_TRUE(store.tasks.empty());
  EXPECT_TRUE(store.tasks.children_of("q").empty());
  EXPECT_FALSE(list_has_uid(store, "p2", std::string(kWork)));

  // A copied store keeps working lookups of its own, also once the original is gone; so does a
  // store assigned a copy.
  reindex_entry(store, child);
  Store copy = store;
  copy.tasks.erase(child);
  EXPECT_EQ(store.tasks.children_of("q"), std::vector<std::string>{child});
  EXPECT_TRUE(copy.tasks.children_of("q").empty());
  // The original lives on the heap and is freed before the checks, so the copy-constructed and
  // copy-assigned stores must answer from lookups of their own.
  auto original = std::make_unique<Store>(store);
  Store assigned;
  assigned = *original;
  Store copied(*original);
  original.reset();
  for (Store* kept : {&assigned, &copied}) {
    EXPECT_EQ(kept->tasks.children_of("q"), std::vector<std::string>{child});
    EXPECT_EQ(kept->tasks.keys_with_uid("c"), std::vector<std::string>{child});
    EXPECT_TRUE(list_has_uid(*kept, "c", std::string(kHome)));
    kept->tasks.erase(child);
    EXPECT_TRUE(kept->tasks.children_of("q").empty());
  }
}

namespace {

// An all-day event in one calendar; only the id varies, so each cached range can be told apart by
// the ids of its events.
CalEvent event(std::string id) {
  CalEvent e;
  e.id = std::move(id);
  e.calendar_id = "/cal/events/";
  e.title = "Busy";
  e.start = "2025-03-01";
  e.end = "2025-03-02";
  e.all_day = true;
  return e;
}

}  // namespace

// Thirty-two ranges cached a second apart leave the 31 newest, so from0 goes. Caching sets the
// dirty flag but never raises the revision.
TEST(CachedEventsTest, KeepsTheNewest31RangesAndOnlySetsDirty) {
  Store store;
  ScopedClock clock(base_time());
  for (int i = 0; i < 32; ++i) {
    cache_events(store, "from" + std::to_string(i), "to", {event("e" + std::to_string(i))});
    clock.advance(std::chrono::seconds{1});
  }
  ASSERT_EQ(store.events.size(), 31u);
  EXPECT_EQ(store.events.front().from, "from1");
  EXPECT_EQ(store.events.back().from, "from31");
  EXPECT_TRUE(store.dirty);
  EXPECT_EQ(store.revision, 1u);

  // Caching the same texts again moves the range to the end with a new time.
  store.dirty = false;
  // One hour past base time gives the fetched_at text 09:15:00Z checked below.
  clock.set(base_time() + std::chrono::hours{1});
  cache_events(store, "from5", "to", {event("x"), event("y")});
  ASSERT_EQ(store.events.size(), 31u);
  EXPECT_EQ(store.events.back().from, "from5");
  EXPECT_EQ(store.events.back().fetched_at, "2025-03-01T09:15:00Z");
  // Exactly one range keeps from5, so the old one was replaced, not kept beside the new.
  EXPECT_EQ(
      std::count_if(store.events.begin(), store.events.end(), [](const CachedEvents& r) { return r.from == "from5"; }),
      1);
  EXPECT_TRUE(store.dirty);

  // The lookup gives the events in the order they were cached, together with the time they were
  // fetched.
  auto found = lookup_cached_events(store, "from5", "to");
  ASSERT_EQ(found.events.size(), 2u);
  EXPECT_EQ(found.events[0].id, "x");
  EXPECT_EQ(found.events[1].id, "y");
  EXPECT_EQ(found.fetched_at, "2025-03-01T09:15:00Z");
}

// A cache already holding 40 ranges, more than the 31 kept, loses only its oldest on one more add.
// The size stays 40 and is not cut to the cap.
TEST(CachedEventsTest, AnAddToAnOverfullCacheDropsOnlyTheOldest) {
  Store store;
  for (int i = 0; i < 40; ++i) store.events.push_back(CachedEvents{std::to_string(i), "to", "t", {}});
  cache_events(store, "new", "to", {});
  ASSERT_EQ(store.events.size(), 40u);
  EXPECT_EQ(store.events.front().from, "1");
  EXPECT_EQ(store.events.back().from, "new");
}

// With nothing cached, the lookup gives no events and no fetch time.
TEST(CachedEventsTest, LookupMatchesTextsExactly) {
  Store store;
  auto empty = lookup_cached_events(store, "2025-03-01", "2025-03-02");
  EXPECT_TRUE(empty.events.empty());
  EXPECT_FALSE(empty.fetched_at);

  cache_events(store, "2025-03-01", "2025-03-02", {event("a")});
  EXPECT_EQ(lookup_cached_events(store, "2025-03-01", "2025-03-02").events.size(), 1u);
  // The same instants written otherwise are another range.
  EXPECT_FALSE(lookup_cached_events(store, "2025-03-01T00:00:00", "2025-03-02").fetched_at);
  EXPECT_FALSE(lookup_cached_events(store, "2025-03-01", "2025-03-02 ").fetched_at);
}
