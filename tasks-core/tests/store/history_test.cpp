/*
 * Tests the per-task version history that record_version keeps and history_of reads. Each recorded
 * version holds a time, a source and the full text. The first recorded edit seeds an earlier
 * version from the old text. Edits whose content is unchanged are skipped. Local edits within 180
 * seconds of the newest version are merged into it. Lists are trimmed to the newest 25. history_of
 * lists readable versions newest first as tasks, and history_to_json writes them with a fixed key
 * order.
 */
#include <gtest/gtest.h>

#include "base/clock.hpp"
#include "model/model_json.hpp"
#include "store/history.hpp"
#include "store/history_json.hpp"
#include "store_fixtures.hpp"

using namespace tasks_core;
using namespace tasks_core::store_test;
using std::chrono::seconds;

namespace {

// The store holds one entry for task "t", and all history is filed under its key.
struct HistoryFixture : ::testing::Test {
  Store store = store_with_lists();
  ScopedClock clock{base_time()};
  std::string href = href_in(kWork, "t");
  std::string key = put_entry(store, href, kWork, vtodo("t", "v0"));

  // Records version `n` ("vn" as its summary) at `at` seconds after the base time.
  void record_at(int at, VersionSource source, const std::string& summary,
                 const std::optional<std::string>& old_ics = std::nullopt) {
    // Moves the fixed clock, so each recorded version gets the time `at` seconds after
    // base_time().
    clock.set(base_time() + seconds{at});
    record_version(store, key, source, old_ics, vtodo("t", summary));
  }

  // This goes through the map's operator[], so it inserts an empty list. Checks that history is
  // empty come before any call to it.
  std::vector<Version>& versions() { return store.history[key]; }
  std::string time_at(int at) { return utc_time_text(base_time() + seconds{at}); }
};

}  // namespace

TEST_F(HistoryFixture, FirstEditSeedsTheEarlierVersion) {
  struct Case {
    std::string old_extra;
    std::string earlier_at;
  };
  // A LAST-MODIFIED date-time becomes an RFC 3339 time and a date-only value stays a date. With no
  // LAST-MODIFIED, the edit's own time is used: base time plus 30 s, which is 08:15:30Z.
  const Case cases[] = {
      {"LAST-MODIFIED:20250101T080000Z\r\n", "2025-01-01T08:00:00Z"},
      {"LAST-MODIFIED;VALUE=DATE:20250102\r\n", "2025-01-02"},
      {"", "2025-03-01T08:15:30Z"},  // no LAST-MODIFIED: the time of the edit
  };
  for (const Case& c : cases) {
    // Each case starts from an empty history, so the seeding happens again.
    store.history.clear();
    const std::string old_ics = vtodo("t", "server", c.old_extra);
    record_at(30, VersionSource::Here, "edited", old_ics);
    ASSERT_EQ(versions().size(), 2u) << c.old_extra;
    // The seeded version keeps the old text unchanged under the Earlier source.
    EXPECT_EQ(versions()[0], (Version{c.earlier_at, VersionSource::Earlier, old_ics}));
    EXPECT_EQ(versions()[1], (Version{time_at(30), VersionSource::Here, vtodo("t", "edited")}));
  }
}

TEST_F(HistoryFixture, UnchangedContentRecordsNothing) {
  // Only the sort order and modification time differ from the old text: nothing the user sees.
  const std::string old_ics = vtodo("t", "same", "X-APPLE-SORT-ORDER:5\r\nLAST-MODIFIED:20250101T080000Z\r\n");
  clock.set(base_time());
  // The old and new texts differ only in sort order and modification time, so nothing is recorded
  // and no key is added.
  record_version(store, key, VersionSource::Here, old_ics, vtodo("t", "same", "X-APPLE-SORT-ORDER:9\r\n"));
  EXPECT_EQ(store.history.count(key), 0u);

  // A new text equal in content to the newest version adds nothing, whatever the source.
  record_at(0, VersionSource::Created, "a");
  record_at(500, VersionSource::Elsewhere, "a");
  record_at(1000, VersionSource::Here, "a");
  ASSERT_EQ(versions().size(), 1u);
  EXPECT_EQ(versions()[0].at, time_at(0));
  // The revision stays at 1 and the store is not dirty, although a version was recorded above.
  EXPECT_EQ(store.revision, 1u);
  EXPECT_FALSE(store.dirty);
}

TEST_F(HistoryFixture, QuickEditsMergeWithinTheWindow) {
  struct Step {
    int at;
    VersionSource source;
  };
  struct Case {
    std::string name;
    std::vector<Step> steps;
    std::vector<std::pair<VersionSource, int>> expected;  // source and the time of each version
    std::vector<int> texts;                               // the step whose text each version holds
  };
  using VS = VersionSource;
  // The window is 180 s. An edit merging into a Here version moves its time forward; merging into
  // a Created version keeps the time and source and takes only the new text. For example, 0, 100
  // and 200 end as one version at 200, because each gap is under 180 s from the previous merged
  // time.
  const Case cases[] = {
      {"create then edit after 60s", {{0, VS::Created}, {60, VS::Here}}, {{VS::Created, 0}}, {1}},
      {"then again 200s after creation",
       {{0, VS::Created}, {60, VS::Here}, {200, VS::Here}},
       {{VS::Created, 0}, {VS::Here, 200}},
       {1, 2}},
      {"edits at 0, 100, 200", {{0, VS::Here}, {100, VS::Here}, {200, VS::Here}}, {{VS::Here, 200}}, {2}},
      {"edits at 0 and 179", {{0, VS::Here}, {179, VS::Here}}, {{VS::Here, 179}}, {1}},
      {"edits at 0 and 180", {{0, VS::Here}, {180, VS::Here}}, {{VS::Here, 0}, {VS::Here, 180}}, {0, 1}},
      {"an edit before the last version's time merges", {{100, VS::Here}, {40, VS::Here}}, {{VS::Here, 40}}, {1}},
      {"server change then local edit",
       {{0, VS::Here}, {5, VS::Elsewhere}, {15, VS::Here}},
       {{VS::Here, 0}, {VS::Elsewhere, 5}, {VS::Here, 15}},
       {0, 1, 2}},
      {"a server change never merges",
       {{0, VS::Here}, {10, VS::Elsewhere}, {20, VS::Elsewhere}},
       {{VS::Here, 0}, {VS::Elsewhere, 10}, {VS::Elsewhere, 20}},
       {0, 1, 2}},
  };
  for (const Case& c : cases) {
    store.history.clear();
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      // Step i writes summary "s" followed by i, so `texts` can name which step's text survived.
      record_at(c.steps[i].at, c.steps[i].source, "s" + std::to_string(i));
    }
    ASSERT_EQ(versions().size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(versions()[i].source, c.expected[i].first) << c.name << " #" << i;
      EXPECT_EQ(versions()[i].at, time_at(c.expected[i].second)) << c.name << " #" << i;
      EXPECT_EQ(versions()[i].ics, vtodo("t", "s" + std::to_string(c.texts[i]))) << c.name << " #" << i;
    }
  }
}

TEST_F(HistoryFixture, WindowCountsWholeSecondsAndNeedsAReadableTime) {
  // 179.9 seconds after the last version still merges; a time that does not read never does.
  record_at(0, VersionSource::Here, "a");
  // 179.9 s counts as 179 whole seconds, which is under 180, so this merges.
  clock.set(base_time() + std::chrono::milliseconds{179'900});
  record_version(store, key, VersionSource::Here, std::nullopt, vtodo("t", "b"));
  ASSERT_EQ(versions().size(), 1u);

  // A time that cannot be read never merges, so the next edit opens a new version even 1 s later.
  versions()[0].at = "yesterday";
  record_at(1, VersionSource::Here, "c");
  ASSERT_EQ(versions().size(), 2u);
  EXPECT_EQ(versions()[1].at, time_at(1));

  // A stored time with an offset reads as RFC 3339 too.
  versions()[1].at = "2025-03-01T09:15:00+01:00";
  record_at(100, VersionSource::Here, "d");
  EXPECT_EQ(versions().size(), 2u);
}

TEST_F(HistoryFixture, KeepsTheNewest25) {
  // 26 versions 1000 s apart never merge. The oldest, s0, is dropped, so s1 is now first.
  for (int i = 0; i < 26; ++i) record_at(i * 1000, VersionSource::Here, "s" + std::to_string(i));
  ASSERT_EQ(versions().size(), 25u);
  EXPECT_EQ(versions().front().ics, vtodo("t", "s1"));

  // A longer list (from the cache file) is trimmed by the next recorded version.
  for (int i = 0; i < 5; ++i)
    versions().push_back(Version{"2000-01-01T00:00:00Z", VersionSource::Elsewhere, vtodo("t", "old")});
  // There are 30 entries before this call, and recording trims them back to the newest 25 with the
  // new version last.
  record_at(100'000, VersionSource::Here, "last");
  ASSERT_EQ(versions().size(), 25u);
  EXPECT_EQ(versions().back().ics, vtodo("t", "last"));

  auto listed = history_of(store, href);
  ASSERT_EQ(listed.size(), 25u);
  // history_of reverses the stored order, so the version recorded last comes first.
  EXPECT_EQ(listed.front().task.summary, "last");
}

TEST_F(HistoryFixture, NothingForAMissingEntryOrAnUnreadableText) {
  // There is no entry for this key, so nothing is recorded.
  record_version(store, task_key(href_in(kWork, "none")), VersionSource::Here, vtodo("x", "a"), vtodo("x", "b"));
  EXPECT_TRUE(store.history.empty());
  // A new text that does not read is not recorded.
  record_version(store, key, VersionSource::Here, vtodo("t", "a"), "garbage");
  EXPECT_TRUE(store.history.empty());
  // An old text that does not read seeds nothing, and the new text is still recorded.
  record_version(store, key, VersionSource::Here, std::string("garbage"), vtodo("t", "b"));
  ASSERT_EQ(versions().size(), 1u);
  EXPECT_EQ(versions()[0].source, VersionSource::Here);
}

TEST_F(HistoryFixture, HistoryOfListsReadableVersionsNewestFirst) {
  store.history[key] = {
      Version{"2025-01-01T00:00:00Z", VersionSource::Earlier, vtodo("t", "first")},
      Version{"2025-01-02T00:00:00Z", VersionSource::Elsewhere, "unreadable"},
      Version{"2025-01-03T00:00:00Z", VersionSource::Here, vtodo("t", "third")},
  };
  // The entry is Modified, yet the tasks listed below are not pending.
  store.entries[key].state = EntryState::Modified;

  // Either spelling of the id; every task shows the entry's href and list and is not pending.
  for (const std::string& id : {href, std::string(kWork) + "%74.ics"}) {
    // The unreadable middle version is skipped, so two of the three are listed.
    auto listed = history_of(store, id);
    ASSERT_EQ(listed.size(), 2u) << id;
    EXPECT_EQ(listed[0].at, "2025-01-03T00:00:00Z");
    EXPECT_EQ(listed[0].source, VersionSource::Here);
    EXPECT_EQ(listed[0].task.summary, "third");
    EXPECT_EQ(listed[1].source, VersionSource::Earlier);
    EXPECT_EQ(listed[1].task.summary, "first");
    for (const HistoryEntry& e : listed) {
      EXPECT_EQ(e.task.id, href);
      EXPECT_EQ(e.task.list_id, kWork);
      EXPECT_FALSE(e.task.pending);
    }
  }

  // A tombstone's history stays readable; an unknown id or a key without history gives nothing.
  store.entries[key].state = EntryState::Deleted;
  // A tombstone's history is still listed.
  EXPECT_EQ(history_of(store, href).size(), 2u);
  EXPECT_TRUE(history_of(store, href_in(kWork, "unknown")).empty());
  // This entry exists but has no history, so the list is empty.
  put_entry(store, href_in(kWork, "u"), kWork, vtodo("u", "U"));
  EXPECT_TRUE(history_of(store, href_in(kWork, "u")).empty());
  // The history map still holds the key, but without its entry history_of lists nothing.
  store.entries.erase(key);
  EXPECT_TRUE(history_of(store, href).empty());
}

TEST_F(HistoryFixture, HistoryJsonKeepsItsKeyOrder) {
  store.history[key] = {Version{"2025-01-01T00:00:00Z", VersionSource::Earlier, vtodo("t", "first")},
                        Version{"2025-01-02T00:00:00Z", VersionSource::Elsewhere, vtodo("t", "second")}};
  // history_of lists newest first, so json[0] is the version from the second day.
  const nlohmann::ordered_json json = history_to_json(history_of(store, href));
  ASSERT_TRUE(json.is_array());
  ASSERT_EQ(json.size(), 2u);
  std::vector<std::string> keys;
  for (const auto& [name, value] : json[0].items()) keys.push_back(name);
  EXPECT_EQ(keys, (std::vector<std::string>{"at", "source", "task"}));
  // The time is written as it was stored.
  EXPECT_EQ(json[0]["at"], "2025-01-02T00:00:00Z");
  EXPECT_EQ(json[0]["source"], "elsewhere");
  EXPECT_EQ(json[1]["source"], "earlier");
  EXPECT_EQ(json[0]["task"], task_to_json(history_of(store, href)[0].task));
  EXPECT_EQ(json[1]["task"]["summary"], "first");
  // An empty list gives an empty JSON array.
  EXPECT_EQ(history_to_json({}).dump(), "[]");
}
