/*
 * Tests that the task cache file is written in one exact JSON layout and read back. Loading a
 * damaged file either drops only the records that fail, keeping them in a ".skipped.json" file, or
 * moves the whole file aside as a ".corrupt.json" copy and starts empty. Saving never writes over
 * a file that could not be read or moved aside. Each test gets its own temporary folder.
 * `full_store` and `kFullStoreText` give a store with every record kind and its expected bytes.
 * `load` writes a text and opens it. Tests that check copy names fix the clock so the timestamp in
 * each name is known.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/log.hpp"
#include "result_checks.hpp"
#include "store/cache_copy.hpp"
#include "store/cache_file.hpp"
#include "store/cache_format.hpp"
#include "store/history.hpp"
#include "store/snapshot.hpp"
#include "store_fixtures.hpp"
#include "temp_folder.hpp"

using namespace tasks_core;
using namespace tasks_core::store_test;
namespace fs = std::filesystem;

namespace {

// Counts the captured log records at one level, so a test can check how many warnings or errors
// one load produced.
std::size_t count_level(const LogCapture& capture, LogLevel level) {
  std::size_t n = 0;
  for (const LogRecord& record : capture.records()) n += record.level == level ? 1 : 0;
  return n;
}

// The parameters come in a different order from the Entry fields, with list_id last so it can
// default to "/c/". The Entry is built in field order: href, list, etag, text, state, version.
Entry raw_entry(std::string href, std::string ics, EntryState state, std::optional<std::string> etag,
                std::uint64_t version, std::string list_id = "/c/") {
  return Entry{std::move(href), std::move(list_id), std::move(etag), std::move(ics), state, version};
}

// Stores an entry without reading it as a task (for the layout, which never reads the texts).
void put_raw(Store& store, Entry entry) {
  // Keys by task_key of the href, as the store does for its own entries, and replaces any entry
  // already under that key.
  const std::string key = task_key(entry.href);
  store.entries[key] = std::move(entry);
}

// A store holding every kind of record the file keeps.
Store full_store() {
  // Builds the store directly rather than through the store's operations, so the entry texts never
  // have to be valid calendars.
  Store store;
  store.account = Account{"https://dav.example/", "alice", "/p/", "/h/", false};
  // "Work" sets every optional list field. The other list sets none, is read-only and has a
  // multibyte name. The layout therefore shows null colour and order, the name bytes unescaped,
  // and no ctag key at all.
  TaskList work{"/c/", "Work", "#00ff00", -3, false, "ct1"};
  TaskList other{"/d/", "D\xC3\xA9", std::nullopt, std::nullopt, true, std::nullopt};
  store.lists = {work, other};
  // The expected text lists these entries as /c/B.ics, /c/a.ics, /c/a.ics2 whatever the insertion
  // order. Uppercase 'B' sorts before 'a', and "/c/a.ics" is a prefix of "/c/a.ics2". The quotes
  // in the third text check escaping.
  put_raw(store, raw_entry("/c/a.ics", "A\r\n", EntryState::Synced, "\"1\"", 0));
  put_raw(store, raw_entry("/c/B.ics", "B\r\n", EntryState::Created, std::nullopt, 5));
  put_raw(store, raw_entry("/c/a.ics2", "C \"q\"", EntryState::Deleted, "\"2\"", 7));
  store.last_sync = "2025-03-01T08:15:00Z";
  // The constructor order is href, list, at, local, remoteDeleted, awaiting, but the file writes
  // "at" last. A missing local text is written as null.
  store.conflicts[task_key("/c/B.ics")] = Conflict{"/c/B.ics", "/c/", "2025-03-01T08:00:00Z", "L", false, true};
  store.conflicts[task_key("/c/a.ics")] =
      Conflict{"/c/a.ics", "/c/", "2025-03-01T08:01:00Z", std::nullopt, true, false};
  // A timed event with no location, so allDay is false and location is null in the file.
  CalEvent event{"/e/1.ics", "/e/",        "Meeting", "2025-03-03T09:00:00Z", "2025-03-03T10:00:00Z",
                 false,      std::nullopt, "#123456"};
  store.events.push_back(CachedEvents{"2025-03-01", "2025-04-01", "2025-03-01T08:15:00Z", {event}});
  // History exists only for /c/a.ics. Its sources appear in the file as the lowercase words
  // "created" and "here".
  store.history[task_key("/c/a.ics")] = {Version{"2025-03-01T08:00:00Z", VersionSource::Created, "A\r\n"},
                                         Version{"2025-03-01T08:05:00Z", VersionSource::Here, "A2"}};
  // Marked dirty because serialize_cache returns nothing for a clean store.
  store.dirty = true;
  return store;
}

// Key order is schema, account, lists, entries, lastSync, conflicts, events, history, with no
// whitespace. Absent optional fields are written as null, except ctag, which is left out.
constexpr std::string_view kFullStoreText =
    R"({"schema":1,"account":{"serverUrl":"https://dav.example/","username":"alice","principalUrl":"/p/","homeUrl":"/h/","acceptInvalidCerts":false},)"
    R"("lists":[{"id":"/c/","name":"Work","color":"#00ff00","order":-3,"readOnly":false,"ctag":"ct1"},)"
    R"({"id":"/d/","name":"Dé","color":null,"order":null,"readOnly":true}],)"
    R"("entries":[{"href":"/c/B.ics","listId":"/c/","etag":null,"ics":"B\r\n","state":"created","version":5},)"
    R"({"href":"/c/a.ics","listId":"/c/","etag":"\"1\"","ics":"A\r\n","state":"synced","version":0},)"
    R"({"href":"/c/a.ics2","listId":"/c/","etag":"\"2\"","ics":"C \"q\"","state":"deleted","version":7}],)"
    R"("lastSync":"2025-03-01T08:15:00Z",)"
    R"("conflicts":[{"href":"/c/B.ics","listId":"/c/","local":"L","remoteDeleted":false,"awaiting":true,"at":"2025-03-01T08:00:00Z"},)"
    R"({"href":"/c/a.ics","listId":"/c/","local":null,"remoteDeleted":true,"awaiting":false,"at":"2025-03-01T08:01:00Z"}],)"
    R"("events":[{"from":"2025-03-01","to":"2025-04-01","fetchedAt":"2025-03-01T08:15:00Z","events":[)"
    R"({"id":"/e/1.ics","calendarId":"/e/","title":"Meeting","start":"2025-03-03T09:00:00Z","end":"2025-03-03T10:00:00Z","allDay":false,"location":null,"color":"#123456"}]}],)"
    R"("history":{"/c/a.ics":[{"at":"2025-03-01T08:00:00Z","source":"created","ics":"A\r\n"},{"at":"2025-03-01T08:05:00Z","source":"here","ics":"A2"}]}})";

struct CacheFileTest : ::testing::Test {
  TempFolder dir;
  fs::path path = dir / "tasks-cache.json";
  // The copies of corrupt files kept beside the cache, by name.
  std::vector<fs::path> corrupt_copies() const {
    std::vector<fs::path> copies;
    for (const auto& item : fs::directory_iterator(dir.path())) {
      const std::string name = item.path().filename().string();
      if (name.starts_with("tasks-cache.") && name.ends_with(".corrupt.json")) copies.push_back(item.path());
    }
    std::sort(copies.begin(), copies.end());
    return copies;
  }

  // Each case starts from a file holding exactly the given text.
  Store load(const std::string& text) {
    write_file_text(path, text);
    return open_store(path);
  }
};

// The state open_store gives when nothing was loaded. The path is kept so a later save can create
// the file, the revision, version and undo counters all start at 1, and the store is clean.
void expect_empty(const Store& store, const fs::path& path) {
  EXPECT_EQ(store.path, path);
  EXPECT_FALSE(store.account);
  EXPECT_TRUE(store.lists.empty());
  EXPECT_TRUE(store.entries.empty());
  EXPECT_TRUE(store.tasks.empty());
  EXPECT_TRUE(store.conflicts.empty());
  EXPECT_TRUE(store.history.empty());
  EXPECT_TRUE(store.events.empty());
  EXPECT_FALSE(store.last_sync);
  EXPECT_EQ(store.revision, 1u);
  EXPECT_EQ(store.next_version, 1u);
  EXPECT_EQ(store.next_undo_token, 1u);
  EXPECT_FALSE(store.dirty);
}

}  // namespace

// ---- layout ----

TEST_F(CacheFileTest, WritesTheExactLayout) {
  // Besides the bytes, serialize_cache returns the path to write to and clears dirty at once. A
  // caller whose write then fails must call mark_cache_write_failed to set dirty again.
  Store store = full_store();
  store.path = path;
  std::optional<CacheBytes> bytes = serialize_cache(store);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->path, path);
  EXPECT_EQ(bytes->bytes, kFullStoreText);
  EXPECT_FALSE(store.dirty);
}

TEST_F(CacheFileTest, ACopyTakenForASaveWritesTheSameBytesAndLeavesTheStoreClean) {
  Store store = full_store();
  store.path = path;
  // A history with no matching entry. It is missing from the expected bytes because history is
  // pruned to live entries.
  store.history["/c/gone.ics"] = {Version{"2025-03-01T08:00:00Z", VersionSource::Here, "G"}};
  CacheCopy copy;
  // update clears dirty when it takes the copy, just as serialize_cache does.
  ASSERT_TRUE(copy.update(store));
  EXPECT_FALSE(store.dirty);
  // Changes after the copy belong to the next save.
  store.entries.clear();
  // The bytes were fixed at update time, so clearing the entries afterwards does not show in them.
  const CacheBytes bytes = copy.bytes();
  EXPECT_EQ(bytes.path, path);
  EXPECT_EQ(bytes.bytes, kFullStoreText);
  // Nothing to take from a clean store.
  EXPECT_FALSE(copy.update(store));
}

TEST_F(CacheFileTest, SavesNothingForACleanStoreOrOneWithoutPath) {
  Store store = full_store();
  // Without a path nothing is serialized and dirty stays set, so the change is not lost.
  store.path.reset();
  EXPECT_FALSE(serialize_cache(store));
  EXPECT_TRUE(store.dirty);

  store.path = path;
  store.dirty = false;
  EXPECT_FALSE(serialize_cache(store));
  // A clean store makes save_cache succeed without creating the file.
  EXPECT_TRUE(save_cache(store).ok());
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(CacheFileTest, RoundTripsEveryRecord) {
  ScopedClock clock(base_time());
  Store store = full_store();
  // Entries that read as tasks, one with a percent-encoded href.
  put_entry(store, "/c/x%20y.ics", "/c/", vtodo("x", "Spaced"), EntryState::Modified, "\"3\"", 9);
  store.history[task_key("/c/x%20y.ics")] = {
      Version{"2025-03-01T08:00:00Z", VersionSource::Elsewhere, vtodo("x", "Old")}};
  store.path = path;
  ASSERT_TRUE(save_cache(store).ok());
  // No temporary file may remain next to the cache after a save.
  EXPECT_FALSE(fs::exists(dir / "tasks-cache.tmp"));

  LogCapture capture;
  Store loaded = open_store(path);
  EXPECT_EQ(loaded.path, path);
  EXPECT_EQ(loaded.account, store.account);
  EXPECT_EQ(loaded.lists, store.lists);
  EXPECT_EQ(loaded.last_sync, store.last_sync);
  EXPECT_EQ(loaded.entries, store.entries);
  EXPECT_EQ(loaded.conflicts, store.conflicts);
  EXPECT_EQ(loaded.history, store.history);
  ASSERT_EQ(loaded.events.size(), 1u);
  EXPECT_EQ(loaded.events[0].from, store.events[0].from);
  EXPECT_EQ(loaded.events[0].to, store.events[0].to);
  EXPECT_EQ(loaded.events[0].fetched_at, store.events[0].fetched_at);
  EXPECT_EQ(loaded.events[0].events, store.events[0].events);
  // The tasks are rebuilt from the live entries; the texts that are no calendars are logged.
  EXPECT_EQ(loaded.tasks.size(), 1u);
  // The task is found under the decoded key "/c/x y.ics", although the file stores "/c/x%20y.ics".
  EXPECT_EQ(loaded.tasks.find("/c/x y.ics")->summary, "Spaced");
  expect_pending_kept(loaded);
  // The deleted /c/a.ics2 is not read as a task, so its text gives no warning.
  EXPECT_EQ(count_level(capture, LogLevel::Warn), 2u);  // /c/a.ics and /c/B.ics
  // The highest stored version is 9, so the next one handed out is 10.
  EXPECT_EQ(loaded.next_version, 10u);
  EXPECT_EQ(loaded.revision, 1u);
  EXPECT_EQ(loaded.next_undo_token, 1u);
  EXPECT_FALSE(loaded.dirty);
  EXPECT_EQ(history_of(loaded, "/c/x%20y.ics").size(), 1u);

  // An untouched store is never written back.
  const auto written_at = fs::last_write_time(path);
  // The modification time is unchanged, which shows the loaded clean store was not rewritten.
  EXPECT_TRUE(save_cache(loaded).ok());
  EXPECT_EQ(fs::last_write_time(path), written_at);
  EXPECT_FALSE(fs::exists(dir / "tasks-cache.tmp"));
  // Writing the loaded store gives the same bytes again.
  loaded.dirty = true;
  std::optional<CacheBytes> again = serialize_cache(loaded);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->bytes, read_file_text(path));
}

TEST_F(CacheFileTest, HistoryIsKeptUnderTheStoredHrefAndPrunedWithItsEntry) {
  Store store;
  store.path = path;
  // The entry is stored under its encoded href, while its history is held under the decoded key
  // "/c/a b.ics". The file writes the history under the entry's href as stored.
  put_raw(store, raw_entry("/c/a%20b.ics", "X", EntryState::Synced, std::nullopt, 0));
  store.history["/c/a b.ics"] = {Version{"2025-03-01T08:00:00Z", VersionSource::Here, "X"}};
  store.history["/c/gone.ics"] = {Version{"2025-03-01T08:00:00Z", VersionSource::Here, "G"}};
  store.dirty = true;
  std::optional<CacheBytes> bytes = serialize_cache(store);
  ASSERT_TRUE(bytes);
  // The history appears under the stored href, not under the store's key.
  EXPECT_NE(bytes->bytes.find(R"("history":{"/c/a%20b.ics":[)"), std::string::npos);
  EXPECT_EQ(bytes->bytes.find("gone"), std::string::npos);
  // Pruned in the store itself.
  EXPECT_EQ(store.history.count("/c/gone.ics"), 0u);
  EXPECT_EQ(store.history.count("/c/a b.ics"), 1u);

  // With no entries left, every history is pruned, both in the store and in the file.
  store.entries.clear();
  store.dirty = true;
  bytes = serialize_cache(store);
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(store.history.empty());
  // The last 13 characters are the empty history object and the closing brace of the whole file.
  EXPECT_EQ(bytes->bytes.substr(bytes->bytes.size() - 13), R"("history":{}})");
}

// ---- reading ----

TEST_F(CacheFileTest, NoFileGivesAnEmptyStoreSilently) {
  // Checks that a missing file is not an error: the load logs nothing, leaves no refusal and
  // creates no folder.
  LogCapture capture;
  const fs::path nested = dir / "not-yet" / "tasks-cache.json";
  Store store = open_store(nested);
  expect_empty(store, nested);
  EXPECT_FALSE(store.cache_write_refused);
  EXPECT_TRUE(capture.records().empty());
  EXPECT_FALSE(fs::exists(dir / "not-yet"));

  // The first save with no change writes nothing, so the missing folder is not created either.
  ASSERT_TRUE(save_cache(store).ok());  // nothing changed yet
  EXPECT_FALSE(fs::exists(nested));
  store.last_sync = "2025-03-01T08:15:00Z";
  store.dirty = true;
  // Once there is a change, the save creates the missing folder and the file. The reopened store
  // reads back last_sync.
  ASSERT_TRUE(save_cache(store).ok());
  EXPECT_EQ(open_store(nested).last_sync, "2025-03-01T08:15:00Z");
}

TEST_F(CacheFileTest, UnreadableFilesAreMovedAsideWithOneWarning) {
  // Each text must make the whole file unreadable. These are: not an object; null where a list or
  // map is needed; a schema that is not a whole number from 0 to 4294967295; a duplicated
  // top-level key; a byte-order mark or anything after the object; a missing or null required
  // account field; a fractional or out-of-range list order; a null name; a non-string lastSync;
  // bad syntax in an unknown key; and text that is not valid UTF-8.
  const std::vector<std::string> cases = {
      "",
      "null",
      "[]",
      R"({"lists":null})",
      R"({"entries":null})",
      R"({"history":null})",
      R"({"schema":-1})",
      R"({"schema":"1"})",
      R"({"schema":4294967296})",
      R"({"schema":1.0})",
      R"({"entries":[],"entries":[]})",
      "\xEF\xBB\xBF{}",
      "{} x",
      "{}\n\f",
      R"({"account":{"serverUrl":"s","username":"u","principalUrl":"p"}})",
      R"({"account":{"serverUrl":"s","username":"u","principalUrl":"p","homeUrl":"h","acceptInvalidCerts":null}})",
      R"({"lists":[{"id":"/l/","name":"L","order":1.5}]})",
      R"({"lists":[{"id":"/l/","name":"L","order":9223372036854775808}]})",
      R"({"lists":[{"id":"/l/","name":null}]})",
      R"({"lastSync":5})",
      R"({"zzz":[1,}})",
      "{\"lastSync\":\"\xC3\x28\"}",
  };
  // All within one second: each copy still gets a name of its own, and every earlier one stays.
  ScopedClock clock(std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} + std::chrono::hours{8} +
                    std::chrono::minutes{15});
  // Texts moved aside so far, in order. They give how many copies should exist and what the first
  // copy holds.
  std::vector<std::string> kept_texts;
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    LogCapture capture;
    Store store = load(text);
    expect_empty(store, path);
    EXPECT_FALSE(store.cache_write_refused);
    kept_texts.push_back(text);
    const std::vector<fs::path> copies = corrupt_copies();
    ASSERT_EQ(copies.size(), kept_texts.size());
    // The first copy gets the bare timestamp name, and the Nth gets "-N". For example, the third
    // case expects "...Z-3.corrupt.json".
    const std::string n = kept_texts.size() == 1 ? "" : "-" + std::to_string(kept_texts.size());
    const fs::path copy = dir / ("tasks-cache.20250301T081500Z" + n + ".corrupt.json");
    EXPECT_EQ(read_file_text(copy), text);
    // Later failures in the same second must not overwrite the first copy.
    EXPECT_EQ(read_file_text(dir / "tasks-cache.20250301T081500Z.corrupt.json"), kept_texts.front());
    // The user is told what happened and where the copy is.
    ASSERT_TRUE(store.open_notice);
    EXPECT_NE(store.open_notice->find("Your saved tasks could not be read ("), std::string::npos);
    EXPECT_NE(store.open_notice->find("The file was kept as " + copy.string() + ";"), std::string::npos)
        << *store.open_notice;
    EXPECT_TRUE(capture.contains("cache " + path.string() + " was moved aside to " + copy.string()));
    std::vector<LogRecord> records = capture.records();
    std::erase_if(records, [](const LogRecord& r) { return r.level != LogLevel::Warn; });
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, LogLevel::Warn);
    EXPECT_EQ(records[0].target, log_target::store);
    const std::string start = "cache " + path.string() + " is unreadable (";
    EXPECT_EQ(records[0].message.substr(0, start.size()), start);
    // The last 17 characters are the fixed ending of the warning.
    EXPECT_EQ(records[0].message.substr(records[0].message.size() - 17), "); starting fresh");
    // The unreadable file is moved, not copied, so the cache path is free for the next save.
    EXPECT_FALSE(fs::exists(path));
  }
}

// A record of the lists that hold many that is well-formed but does not read is left out alone,
// kept beside the cache as written, and the user is told; the rest of the file loads.
TEST_F(CacheFileTest, ABadRecordIsLeftOutAloneAndKeptAsWritten) {
  struct Case {
    std::string text;
    std::string kept;  // the skipped file's text
  };
  // Puts the bad record before a valid "/b" record, so the load must skip only the bad one. The
  // kept text is the bad record alone, inside the same array shape.
  const auto entries = [](std::string record) {
    return Case{R"({"entries":[)" + record + R"(,{"href":"/b","listId":"/l/","ics":"","state":"synced"}]})",
                R"({"entries":[)" + record + "]}"};
  };
  // Entry cases are: a capitalised state, a fractional or negative version, a missing text, a
  // duplicate key, a non-string etag, and an object state. The last entry case keeps its spacing,
  // to show the record is kept as written. The others are a conflict with no time, a range with no
  // event list, an event missing its remaining fields, and a history with a capitalised source or
  // a null list.
  const std::vector<Case> cases = {
      entries(R"({"href":"/a","listId":"/l/","ics":"","state":"Synced"})"),
      entries(R"({"href":"/a","listId":"/l/","ics":"","state":"synced","version":1.0})"),
      entries(R"({"href":"/a","listId":"/l/","ics":"","state":"synced","version":-1})"),
      entries(R"({"href":"/a","listId":"/l/","state":"synced"})"),
      entries(R"({"href":"/a","href":"/b","listId":"/l/","ics":"","state":"synced"})"),
      entries(R"({"href":"/a","listId":"/l/","etag":1,"ics":"","state":"synced"})"),
      entries(R"({"href":"/a","listId":"/l/","ics":"","state":{"synced":null}})"),
      entries(R"({ "href" : "/a", "ics" : [1, {"x": null}] })"),
      {R"({"conflicts":[{"href":"/a","listId":"/l/"}]})", R"({"conflicts":[{"href":"/a","listId":"/l/"}]})"},
      {R"({"events":[{"from":"a","to":"b","fetchedAt":"c"}]})",
       R"({"events":[{"from":"a","to":"b","fetchedAt":"c"}]})"},
      {R"({"events":[{"from":"a","to":"b","fetchedAt":"c","events":[{"id":"1","calendarId":"c","title":"t","start":"s","end":"e"}]}]})",
       R"({"events":[{"from":"a","to":"b","fetchedAt":"c","events":[{"id":"1","calendarId":"c","title":"t","start":"s","end":"e"}]}]})"},
      {R"({"history":{"/a":[{"at":"t","source":"Here","ics":"x"}]}})",
       R"({"history":{"/a":[{"at":"t","source":"Here","ics":"x"}]}})"},
      {R"({"history":{"/a":null}})", R"({"history":{"/a":null}})"},
  };
  ScopedClock clock(std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} + std::chrono::hours{8} +
                    std::chrono::minutes{15});
  // The fixed clock gives one name for the skipped-records file. It is removed after each case so
  // the next case reads only its own.
  const fs::path kept = dir / "tasks-cache.20250301T081500Z.skipped.json";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LogCapture capture;
    Store store = load(c.text);
    EXPECT_FALSE(store.cache_write_refused);
    // Only the entry cases carry the good "/b" record. The other cases load no entries.
    EXPECT_EQ(store.entries.size(), c.text.find("\"/b\"") != std::string::npos ? 1u : 0u);
    EXPECT_EQ(read_file_text(kept), c.kept);
    // The cache file itself stays in place, unchanged by the load.
    EXPECT_EQ(read_file_text(path), c.text);
    EXPECT_TRUE(corrupt_copies().empty());
    ASSERT_TRUE(store.open_notice);
    EXPECT_NE(store.open_notice->find("They were kept as " + kept.string() + ";"), std::string::npos)
        << *store.open_notice;
    std::size_t told = 0;
    for (const LogRecord& record : capture.records()) {
      // The message counts the skipped records. It must appear in exactly one log line.
      told += record.message.find("1 saved record did not read and is left out (the first: ") != std::string::npos;
    }
    EXPECT_EQ(told, 1u);
    fs::remove(kept);
  }
}

TEST_F(CacheFileTest, AFaultOfTheSyntaxInARecordStillRefusesTheWholeFile) {
  // These faults break the JSON syntax inside a record, or put text that is not valid UTF-8 inside
  // one. A record cannot be skipped then, so the whole file is moved aside.
  for (const std::string text : {R"({"entries":[{"href":"/a",}]})", R"({"entries":[{"href":"/a"]})",
                                 R"({"history":{"/a":[}})", "{\"entries\":[{\"ics\":\"\xC3\x28\"}]}"}) {
    SCOPED_TRACE(text);
    Store store = load(text);
    expect_empty(store, path);
    EXPECT_EQ(corrupt_copies().size(), 1u);
    // Copies are removed so each case expects exactly one.
    for (const fs::path& copy : corrupt_copies()) fs::remove(copy);
  }
}

TEST_F(CacheFileTest, TolerantReadingLoadsWithoutRename) {
  struct Case {
    std::string text;
    std::function<void(const Store&)> check;
  };
  // Accepted without a rename: surrounding whitespace, an unknown higher schema (7), the largest
  // schema (4294967295), unknown keys even with duplicate keys inside them, null account and
  // lastSync, list keys in any order, and defaults for missing colour, order, readOnly, version
  // and etag.
  const std::vector<Case> cases = {
      {"{}", [](const Store& s) { EXPECT_FALSE(s.account); }},
      {" \t\r\n{\"schema\":7,\"zzz\":{\"a\":1,\"a\":2}} \n", [](const Store& s) { EXPECT_TRUE(s.lists.empty()); }},
      {R"({"schema":0,"account":null,"lastSync":null})", [](const Store& s) { EXPECT_FALSE(s.last_sync); }},
      {R"({"schema":4294967295,"lists":[{"id":"/l/","name":"L","ctag":null,"x":[{"y":1,"y":2}]},{"name":"M","id":"/m/"}]})",
       [](const Store& s) {
         ASSERT_EQ(s.lists.size(), 2u);
         EXPECT_EQ(s.lists[0], (TaskList{"/l/", "L", std::nullopt, std::nullopt, false, std::nullopt}));
         EXPECT_EQ(s.lists[1], (TaskList{"/m/", "M", std::nullopt, std::nullopt, false, std::nullopt}));
       }},
      {R"({"entries":[{"href":"/c/1.ics","listId":"/c/","ics":"x","state":"synced"},)"
       R"({"href":"/c/2.ics","listId":"/c/","ics":"y","state":"deleted","version":4},)"
       R"({"href":"/c/3.ics","listId":"/c/","ics":"z","state":"modified","version":9}]})",
       [](const Store& s) {
         EXPECT_EQ(s.entries.at("/c/1.ics").version, 0u);
         EXPECT_FALSE(s.entries.at("/c/1.ics").etag);
         // The highest version among the entries is 9, so the next is 10. The deleted entry's 4
         // does not raise it.
         EXPECT_EQ(s.next_version, 10u);
       }},
      // Later records with the same task key replace earlier ones; history keys are data.
      {R"({"entries":[{"href":"/c/%41.ics","listId":"/c/","ics":"old","state":"synced"},)"
       R"({"href":"/c/A.ics","listId":"/c/","ics":"new","state":"synced"}],)"
       R"("conflicts":[{"href":"/c/A.ics","listId":"/c/","at":"1"},{"href":"/c/%41.ics","listId":"/c/","at":"2"}],)"
       R"("history":{"/c/A.ics":[{"at":"1","source":"here","ics":"a"}],"/c/A.ics":[{"at":"2","source":"earlier","ics":"b"}]}})",
       [](const Store& s) {
         // "/c/%41.ics" and "/c/A.ics" give the same task key, so the later record replaces the
         // earlier one. The same goes for the conflicts. The two history keys are identical
         // strings, and the later list wins.
         ASSERT_EQ(s.entries.size(), 1u);
         EXPECT_EQ(s.entries.at("/c/A.ics").ics, "new");
         EXPECT_EQ(s.conflicts.at("/c/A.ics").at, "2");
         EXPECT_EQ(s.history.at("/c/A.ics"), (std::vector<Version>{Version{"2", VersionSource::Earlier, "b"}}));
         // Both surviving versions are 0, so the counter stays at 1.
         EXPECT_EQ(s.next_version, 1u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Store store = load(c.text);
    c.check(store);
    EXPECT_FALSE(store.cache_write_refused);
    // Loading does not mark the store dirty and leaves the file in place with no copies.
    EXPECT_FALSE(store.dirty);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(corrupt_copies().empty());
  }
}

TEST_F(CacheFileTest, UnknownKeysAndNullCtagsAreGoneAfterTheNextSave) {
  // Only a change makes the next save rewrite the file. The rewrite drops the unknown keys and
  // leaves out the null ctag, while colour and order are still written as null.
  Store store = load(R"({"lists":[{"id":"/l/","name":"L","ctag":null,"extra":1}],"later":true})");
  store.dirty = true;
  ASSERT_TRUE(save_cache(store).ok());
  EXPECT_EQ(
      read_file_text(path),
      R"({"schema":1,"account":null,"lists":[{"id":"/l/","name":"L","color":null,"order":null,"readOnly":false}],)"
      R"("entries":[],"lastSync":null,"conflicts":[],"events":[],"history":{}})");
}

TEST_F(CacheFileTest, LargeCachedRangesAndHistoriesLoadWhole) {
  Store store;
  store.path = path;
  // Forty cached ranges and thirty versions for one entry check that a load keeps every one, not
  // just the latest.
  for (int i = 0; i < 40; ++i) store.events.push_back(CachedEvents{std::to_string(i), "to", "at", {}});
  put_raw(store, raw_entry("/c/a.ics", "A", EntryState::Synced, std::nullopt, 0));
  for (int i = 0; i < 30; ++i)
    store.history["/c/a.ics"].push_back(Version{std::to_string(i), VersionSource::Here, "A"});
  store.dirty = true;
  ASSERT_TRUE(save_cache(store).ok());
  Store loaded = open_store(path);
  EXPECT_EQ(loaded.events.size(), 40u);
  EXPECT_EQ(loaded.history.at("/c/a.ics").size(), 30u);
}

TEST_F(CacheFileTest, AStoreOfThousandsOfTasksLoadsAsEachEntryReadsAlone) {
  // Tombstones, texts that are no task, pending entries and subtasks among thousands of entries.
  Store store = store_with_lists();
  std::size_t unreadable = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string uid = "u" + std::to_string(i);
    // Every 7th entry is deleted. Among the rest, every 5th is modified and the others are synced.
    const EntryState state =
        i % 7 == 0 ? EntryState::Deleted : (i % 5 == 0 ? EntryState::Modified : EntryState::Synced);
    std::string ics =
        vtodo(uid, "Task " + std::to_string(i), i % 3 == 0 ? parent_line("u" + std::to_string(i / 3)) : "");
    if (i % 11 == 0) {
      ics = "not a calendar";
      // Only live entries with non-calendar text are warned about, so deleted ones are not
      // counted.
      if (state != EntryState::Deleted) ++unreadable;
    }
    // Synced entries store version 0, and the others store i.
    put_entry(store, href_in(kWork, uid), kWork, ics, state, std::nullopt, state == EntryState::Synced ? 0 : i);
  }
  store.path = path;
  store.dirty = true;
  ASSERT_TRUE(save_cache(store).ok());

  LogCapture capture;
  Store loaded = open_store(path);
  EXPECT_EQ(count_level(capture, LogLevel::Warn), unreadable);
  // 2996 is a multiple of 7, so it is deleted and keeps version 2996. 2997 to 2999 are neither
  // multiples of 7 nor of 5, so they are synced with version 0.
  EXPECT_EQ(loaded.next_version, 2997u);  // after the highest stamp, 2996
  store.next_version = loaded.next_version;
  store.dirty = false;
  expect_same_store(loaded, store);
  auto sorted = [](std::vector<std::string> keys) {
    std::sort(keys.begin(), keys.end());
    return keys;
  };
  for (const char* uid : {"u1", "u2", "u3", "u333", "u2999"}) {
    EXPECT_EQ(sorted(loaded.tasks.children_of(uid)), sorted(store.tasks.children_of(uid))) << uid;
    EXPECT_EQ(loaded.tasks.keys_with_uid(uid), store.tasks.keys_with_uid(uid)) << uid;
  }
  // Only u3 names u1 as parent. Of the indexes 3 to 5 that map to u1, only 3 is a multiple of 3.
  EXPECT_EQ(loaded.tasks.children_of("u1"), std::vector<std::string>{task_key(href_in(kWork, "u3"))});
  // The first snapshot takes the text the load wrote; the next is written from the records: the same.
  const std::string first = snapshot_json_of_store(loaded);
  EXPECT_EQ(first, snapshot_json_of_store(loaded));
}

// ---- failures that must not lose data ----

TEST_F(CacheFileTest, AFailedWriteKeepsTheChangesForTheNextSave) {
  // A plain file named "sub" stands where the cache's folder must be, so the write fails.
  const fs::path blocked = dir / "sub" / "tasks-cache.json";
  Store store = open_store(blocked);
  write_file_text(dir / "sub", "a file where the folder should be");
  store.last_sync = "2025-03-01T08:15:00Z";
  store.dirty = true;

  const CoreError error = failure_of(save_cache(store));
  EXPECT_EQ(error.kind, CoreError::Kind::Storage);
  // The failed save leaves dirty set, so the next save still writes the change.
  EXPECT_TRUE(store.dirty);

  fs::remove(dir / "sub");
  // Once the obstacle is gone, the save succeeds and the change is in the file.
  ASSERT_TRUE(save_cache(store).ok());  // no new change in between
  EXPECT_FALSE(store.dirty);
  EXPECT_EQ(open_store(blocked).last_sync, "2025-03-01T08:15:00Z");
}

TEST_F(CacheFileTest, AWriteFailureAfterSerializingMarksTheStoreAgain) {
  Store store = open_store(path);
  store.last_sync = "x";
  store.dirty = true;
  // Serializing clears dirty before anything is written.
  std::optional<CacheBytes> taken = serialize_cache(store);
  ASSERT_TRUE(taken);
  EXPECT_FALSE(store.dirty);
  // After the write fails, this call makes the next serialize produce the same data again.
  mark_cache_write_failed(store);
  EXPECT_TRUE(store.dirty);
  taken = serialize_cache(store);
  ASSERT_TRUE(taken);
  EXPECT_NE(taken->bytes.find(R"("lastSync":"x")"), std::string::npos);
}

TEST_F(CacheFileTest, AFileThatCannotBeReadIsNeverSavedOver) {
  fs::create_directories(path / "inside");  // reading a folder fails, and not as a missing file
  LogCapture capture;
  // The read fails for a reason other than a missing file. The store then refuses writes and logs
  // one error naming the path.
  Store store = open_store(path);
  expect_empty(store, path);
  ASSERT_TRUE(store.cache_write_refused);
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(capture.records()[0].level, LogLevel::Error);
  EXPECT_NE(capture.records()[0].message.find(path.string()), std::string::npos);

  store.last_sync = "x";
  store.dirty = true;
  // The refused store still gives no bytes and keeps dirty set. save_cache reports a storage error
  // naming the path, and the folder is left untouched.
  EXPECT_FALSE(serialize_cache(store));
  EXPECT_TRUE(store.dirty);
  const CoreError error = failure_of(save_cache(store));
  EXPECT_EQ(error.kind, CoreError::Kind::Storage);
  EXPECT_NE(error.text.find(path.string()), std::string::npos);
  EXPECT_TRUE(fs::is_directory(path / "inside"));
  EXPECT_TRUE(corrupt_copies().empty());
}

TEST_F(CacheFileTest, ACorruptFileThatCannotBeMovedAsideIsNeverSavedOver) {
  // Every name a copy could take within this second is taken by a folder.
  ScopedClock clock(std::chrono::sys_days{std::chrono::year{2025} / 3 / 1});
  // n = 1 is the bare timestamp name and larger n adds "-n", the naming seen in the
  // unreadable-files test.
  for (int n = 1; n <= 100; ++n) {
    fs::create_directories(dir /
                           ("tasks-cache.20250301T000000Z" + (n > 1 ? "-" + std::to_string(n) : "") + ".corrupt.json"));
  }
  LogCapture capture;
  Store store = load("{\"entries\":");
  expect_empty(store, path);
  ASSERT_TRUE(store.cache_write_refused);
  ASSERT_TRUE(store.open_notice);
  EXPECT_NE(store.open_notice->find(path.string() + " could not be read ("), std::string::npos) << *store.open_notice;
  EXPECT_NE(store.open_notice->find("changes made now are not saved to it"), std::string::npos);
  // One warning says the file is unreadable. One error says it could not be moved aside.
  EXPECT_EQ(count_level(capture, LogLevel::Warn), 1u);
  EXPECT_EQ(count_level(capture, LogLevel::Error), 1u);

  store.last_sync = "x";
  store.dirty = true;
  EXPECT_EQ(failure_of(save_cache(store)).kind, CoreError::Kind::Storage);
  // The corrupt file is left exactly as it was.
  EXPECT_EQ(read_file_text(path), "{\"entries\":");
}

// A saver killed at any moment leaves either the old or the new file, never a broken one.
TEST_F(CacheFileTest, AKilledSaverAlwaysLeavesALoadableCache) {
  std::random_device device;
  // The seed is traced so a failing run can be repeated.
  const unsigned seed = device();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  constexpr int kSaves = 200;

  std::size_t before = 0;  // entries in the file before the trial
  // The trials share one file. Each child starts from what the previous trial left, and `before`
  // carries the entry count forward.
  for (int trial = 0; trial < 6; ++trial) {
    int progress[2];
    ASSERT_EQ(::pipe(progress), 0);
    // The parent waits for this many finished saves, then for a random pause of up to 3 ms, so the
    // kill lands at a random point inside or between saves.
    const int kill_after = std::uniform_int_distribution<int>(0, kSaves - 1)(random);
    const int pause_us = std::uniform_int_distribution<int>(0, 3000)(random);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(progress[0]);
      // The child reports each finished save through the pipe. It ends with _exit so it runs none
      // of the parent's exit handlers. Codes 2 and 3 mark a failed save and a failed report.
      Store store = open_store(path);
      for (int i = 0; i < kSaves; ++i) {
        // Each save holds one more entry and their count.
        const std::string uid = std::to_string(store.entries.size());
        const std::string href = "/c/" + uid + ".ics";
        store.entries[task_key(href)] =
            raw_entry(href, vtodo(uid, std::string(200, 'x')), EntryState::Created, std::nullopt, store.entries.size());
        // lastSync always equals the entry count of the same save, so a file whose two values
        // disagree would mix two saves.
        store.last_sync = std::to_string(store.entries.size());
        store.dirty = true;
        if (!save_cache(store).ok()) ::_exit(2);
        const char done = 1;
        if (::write(progress[1], &done, 1) != 1) ::_exit(3);
      }
      ::_exit(0);
    }
    ::close(progress[1]);
    // The parent closed its write end, so if the child exits early, read returns end-of-file and
    // the loop stops.
    int saved = 0;
    char done = 0;
    while (saved < kill_after && ::read(progress[0], &done, 1) == 1) ++saved;
    ::usleep(static_cast<useconds_t>(pause_us));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(progress[0]);
    // Exit codes 2 and 3 fail here. Only a kill or a normal end is accepted.
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;

    LogCapture capture;
    Store loaded = open_store(path);
    // A log-free load with no corrupt copy shows the file is whole, either the old one or the new
    // one.
    EXPECT_TRUE(capture.records().empty()) << trial;
    EXPECT_TRUE(corrupt_copies().empty());
    EXPECT_FALSE(loaded.cache_write_refused);
    if (!fs::exists(path)) {
      // Killed before its first save ever finished: nothing was written, nothing was reported.
      EXPECT_EQ(before + saved, 0u);
      continue;
    }
    EXPECT_EQ(loaded.last_sync.value_or("none"), std::to_string(loaded.entries.size()));
    // Every save the child reported done is in the file.
    EXPECT_GE(loaded.entries.size(), before + static_cast<std::size_t>(saved));
    before = loaded.entries.size();
  }
}
