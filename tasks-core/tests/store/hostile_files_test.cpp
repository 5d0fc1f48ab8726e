// What someone or something put in the place of the program's own files at start: each shape is
// refused at once with a word that says what it found, and nothing else of the data folder is lost.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/clock.hpp"
#include "base/log.hpp"
#include "peak_memory.hpp"
#include "reminders/due_reminders.hpp"
#include "settings/settings.hpp"
#include "store/cache_file.hpp"
#include "store_fixtures.hpp"
#include "temp_folder.hpp"

using namespace tasks_core;
using namespace tasks_core::store_test;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;
// What reading any one shape may take at its peak.
constexpr std::size_t kPeakAllowed = 64 * kMiB;

const std::string kSettingsText = R"({"reminders":false,"quickAddShortcut":"Ctrl+Q"})";
const std::string kRemindersText =
    R"({"since":"2025-03-01T08:00:00Z","fired":{},"snoozed":{"u1":"2025-03-01T09:00:00Z"}})";

// A cache holding an account and two tasks.
std::string cache_text() {
  const std::string a = vtodo("a", "Alpha");
  const std::string b = vtodo("b", "Beta");
  std::string text = R"({"schema":1,"account":{"serverUrl":"https://dav.example/","username":"alice",)"
                     R"("principalUrl":"/p/","homeUrl":"/h/","acceptInvalidCerts":false},)"
                     R"("lists":[{"id":"/c/","name":"Work"}],"entries":[)";
  text += R"({"href":"/c/a.ics","listId":"/c/","etag":"\"1\"","ics":)" + nlohmann::json(a).dump() +
          R"(,"state":"synced","version":0},)";
  text += R"({"href":"/c/b.ics","listId":"/c/","etag":"\"2\"","ics":)" + nlohmann::json(b).dump() +
          R"(,"state":"modified","version":4}],"history":{}})";
  return text;
}

enum class Target { Cache, Settings, Reminders };

struct DataFolder {
  TempFolder dir;
  fs::path cache = dir / "tasks-cache.json";
  fs::path settings = dir / "settings.json";
  fs::path reminders = dir / "reminders.json";

  DataFolder() {
    write_file_text(cache, cache_text());
    write_file_text(settings, kSettingsText);
    write_file_text(reminders, kRemindersText);
  }
  const fs::path& path_of(Target target) const {
    return target == Target::Cache ? cache : target == Target::Settings ? settings : reminders;
  }
  // The names in the folder other than the three files, sorted.
  std::vector<std::string> others() const {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(dir.path())) {
      const std::string name = item.path().filename().string();
      if (name != "tasks-cache.json" && name != "settings.json" && name != "reminders.json") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

// What the start reads of the folder.
struct Loaded {
  Store store;
  SettingsRead settings;
  AlarmStateRead reminders;
};

Loaded load(const DataFolder& folder) {
  Loaded out;
  out.store = open_store(folder.cache);
  out.settings = load_settings_file(folder.settings);
  out.reminders = open_alarm_state(folder.reminders);
  return out;
}

void expect_cache_loaded(const Store& store) {
  ASSERT_TRUE(store.account);
  EXPECT_EQ(store.account->username, "alice");
  EXPECT_EQ(store.tasks.size(), 2u);
  EXPECT_FALSE(store.cache_write_refused);
  EXPECT_FALSE(store.open_notice);
}

void expect_settings_loaded(const SettingsRead& read) {
  EXPECT_FALSE(read.settings.reminders);
  EXPECT_EQ(read.settings.quick_add_shortcut, "Ctrl+Q");
  EXPECT_FALSE(read.keep_original);
  EXPECT_FALSE(read.notice);
}

void expect_reminders_loaded(const AlarmStateRead& read) {
  EXPECT_EQ(read.state.snoozed.size(), 1u);
  EXPECT_FALSE(read.notice);
}

void make_fifo(const fs::path& path) {
  fs::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

void link_to_zero(const fs::path& path) {
  fs::remove(path);
  fs::create_symlink("/dev/zero", path);
}

// A file one byte past the size its reader allows, its bytes a JSON text with one huge value.
void oversized(const fs::path& path, std::size_t max_bytes) {
  std::string text = "{\"quickAddShortcut\":\"";
  text.append(max_bytes + 1 - text.size() - 2, 'x');
  text += "\"}";
  write_file_text(path, text);
}

// Far past the size: a sparse file, which takes no room on the disk.
void sparse(const fs::path& path, std::uintmax_t bytes) {
  fs::remove(path);
  std::ofstream(path).close();
  fs::resize_file(path, bytes);
}

struct Shape {
  std::string name;
  Target target;
  std::function<void(const fs::path&)> make;
  // A part of the log line that tells what was found, and the start of the notice for the user.
  std::string logged;
  std::string notice;
  // The name the file keeps; none: it was moved aside as "<stem>.<time>.corrupt.json".
  bool stays = true;
};

}  // namespace

TEST(HostileFiles, EachShapeIsRefusedWithAWordAndNothingElseIsLost) {
  ScopedClock clock(base_time());
  const std::string settings_many_keys = [] {
    std::string text = "{";
    for (std::size_t i = 0; i <= kSettingsMaxKeys; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    return text + "}";
  }();
  const std::vector<Shape> shapes = {
      {"a FIFO as the cache", Target::Cache, make_fifo,
       "cannot be read (it is not a regular file but a FIFO); changes of this run are not saved to it",
       "Your saved tasks in "},
      {"a link to /dev/zero as the cache", Target::Cache, link_to_zero,
       "cannot be read (it is a symbolic link, which is not followed)", "Your saved tasks in "},
      {"a cache past 1 GiB", Target::Cache, [](const fs::path& p) { sparse(p, kCacheFileMaxBytes + 1); },
       "cannot be read (it is larger than 1 GiB)", "Your saved tasks in "},
      {"a FIFO as the settings", Target::Settings, make_fifo,
       "cannot be read (it is not a regular file but a FIFO); every setting takes its default",
       "Your settings could not be read (it is not a regular file but a FIFO), so every setting took its default."},
      {"a link to /dev/zero as the settings", Target::Settings, link_to_zero,
       "cannot be read (it is a symbolic link, which is not followed)",
       "Your settings could not be read (it is a symbolic link, which is not followed)"},
      {"settings of one huge field", Target::Settings, [](const fs::path& p) { oversized(p, kSettingsFileMaxBytes); },
       "cannot be read (it is larger than 64 KiB)", "Your settings could not be read (it is larger than 64 KiB)"},
      {"settings of many keys", Target::Settings, [&](const fs::path& p) { write_file_text(p, settings_many_keys); },
       "settings.json does not read (65 keys, more than 64); every setting takes its default",
       "Your settings could not be read (65 keys, more than 64)"},
      {"a FIFO as the reminders", Target::Reminders, make_fifo, "reminder state " /* path */,
       "Your reminders' state could not be read (it is not a regular file but a FIFO)", false},
      {"a link to /dev/zero as the reminders", Target::Reminders, link_to_zero, "reminder state ",
       "Your reminders' state could not be read (it is a symbolic link, which is not followed)", false},
      {"reminders past 4 MiB", Target::Reminders, [](const fs::path& p) { oversized(p, kReminderStateMaxBytes); },
       "reminder state ", "Your reminders' state could not be read (it is larger than 4 MiB)", false},
      {"corrupt reminders", Target::Reminders, [](const fs::path& p) { write_file_text(p, R"({"snoozed":{"u1":5}})"); },
       "reminder state ", "Your reminders' state could not be read (invalid type: ", false},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    DataFolder folder;
    const fs::path& path = folder.path_of(shape.target);
    shape.make(path);

    // The peak is measured in a child, which reads the whole folder as the start does.
    const std::optional<std::size_t> peak = test::child_peak_memory([&] {
      (void)load(folder);
      return true;
    });
    ASSERT_TRUE(peak);
    EXPECT_LT(*peak, kPeakAllowed) << *peak / kMiB << " MiB";
    // The child moved the reminders aside: the shape goes back for the run that is checked.
    if (!shape.stays) {
      for (const std::string& name : folder.others()) fs::remove(folder.dir / name);
      shape.make(path);
    }
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);

    LogCapture log;
    Loaded loaded = load(folder);
    bool logged = false;
    for (const LogRecord& record : log.records())
      logged = logged || record.message.find(shape.logged) != std::string::npos;
    EXPECT_TRUE(logged) << "no line with: " << shape.logged;

    const std::optional<std::string>& notice = shape.target == Target::Cache      ? loaded.store.open_notice
                                               : shape.target == Target::Settings ? loaded.settings.notice
                                                                                  : loaded.reminders.notice;
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->rfind(shape.notice, 0), 0u) << *notice;
    if (shape.target != Target::Cache) expect_cache_loaded(loaded.store);
    if (shape.target != Target::Settings) expect_settings_loaded(loaded.settings);
    if (shape.target != Target::Reminders) expect_reminders_loaded(loaded.reminders);
    if (shape.target == Target::Cache) {
      // The file is never saved over in this run.
      EXPECT_TRUE(loaded.store.cache_write_refused);
      loaded.store.dirty = true;
      EXPECT_FALSE(save_cache(loaded.store).ok());
    }
    if (shape.target == Target::Settings) {
      EXPECT_TRUE(loaded.settings.keep_original);
    }

    // What was there is still there, under its name or under the name of the copy kept aside.
    const std::vector<std::string> others = folder.others();
    const fs::path kept = shape.stays ? path : folder.dir / (path.stem().string() + ".20250301T081500Z.corrupt.json");
    EXPECT_EQ(others.size(), shape.stays ? 0u : 1u);
    struct stat after {};
    ASSERT_EQ(::lstat(kept.c_str(), &after), 0) << kept;
    EXPECT_EQ(after.st_ino, before.st_ino);
    if (!shape.stays) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
      EXPECT_NE(notice->find("The file was kept as " + kept.string() + "."), std::string::npos) << *notice;
    }
  }
}

// One record of the cache that does not read costs only itself: the user stays signed in, every
// other task shows, and the record is kept beside the cache as written.
TEST(HostileFiles, ABadRecordOfTheCacheIsLeftOutAloneAndKeptAside) {
  ScopedClock clock(base_time());
  const std::string good = cache_text();
  struct Case {
    std::string name;
    std::string record;   // a text put into the cache
    std::string where;    // "entries", "conflicts", "events" or "history"
    std::string skipped;  // the skipped file's text
    std::size_t tasks;    // the tasks shown after
  };
  const std::string bad_entry = R"({"href":"/c/x.ics","listId":"/c/","ics":5,"state":"synced"})";
  const std::string bad_state = R"({"href":"/c/y.ics","listId":"/c/","ics":"","state":"Synced"})";
  const std::string bad_conflict = R"({"href":"/c/a.ics","listId":"/c/"})";
  const std::string bad_range = R"({"from":"a","to":"b","fetchedAt":"c"})";
  const std::string bad_history = R"([{"at":"t","source":"Here","ics":"x"}])";
  const std::vector<Case> cases = {
      {"an entry of a wrong type", bad_entry, "entries", R"({"entries":[)" + bad_entry + "]}", 2},
      {"an entry of an unknown state", bad_state, "entries", R"({"entries":[)" + bad_state + "]}", 2},
      {"a conflict without its time", bad_conflict, "conflicts", R"({"conflicts":[)" + bad_conflict + "]}", 2},
      {"a cached range without events", bad_range, "events", R"({"events":[)" + bad_range + "]}", 2},
      {"a history of an unknown source", bad_history, "history", R"({"history":{"/c/a.ics":)" + bad_history + "}}", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataFolder folder;
    std::string text = good;
    if (c.where == "entries") {
      text.replace(text.find("\"entries\":[") + 11, 0, c.record + ",");
    } else if (c.where == "history") {
      text.replace(text.find("\"history\":{}"), 12, "\"history\":{\"/c/a.ics\":" + c.record + "}");
    } else {
      text.replace(text.size() - 1, 0, ",\"" + c.where + "\":[" + c.record + "]");
    }
    write_file_text(folder.cache, text);

    LogCapture log;
    Store store = open_store(folder.cache);
    ASSERT_TRUE(store.account);
    EXPECT_EQ(store.tasks.size(), c.tasks);
    EXPECT_FALSE(store.cache_write_refused);
    EXPECT_TRUE(log.contains("1 saved record did not read and is left out (the first: "));
    const fs::path kept = folder.dir / "tasks-cache.20250301T081500Z.skipped.json";
    EXPECT_EQ(folder.others(), std::vector<std::string>{kept.filename().string()});
    EXPECT_EQ(read_file_text(kept), c.skipped);
    ASSERT_TRUE(store.open_notice);
    EXPECT_EQ(store.open_notice->rfind("Some of your saved tasks could not be read (1 saved record; the first: ", 0),
              0u)
        << *store.open_notice;
    EXPECT_NE(store.open_notice->find("They were kept as " + kept.string() + ";"), std::string::npos);
    // The cache file itself is left as it was until the next save, which writes the rest.
    EXPECT_EQ(read_file_text(folder.cache), text);
    store.dirty = true;
    ASSERT_TRUE(save_cache(store).ok());
    Store again = open_store(folder.cache);
    EXPECT_EQ(again.tasks.size(), c.tasks);
    EXPECT_FALSE(again.open_notice);
  }
}

TEST(HostileFiles, TheHistoryOfAnEntryLeftOutIsKeptWithIt) {
  ScopedClock clock(base_time());
  DataFolder folder;
  const std::string bad = R"({"href":"/c/x.ics","listId":"/c/","ics":"X","state":"synced","version":"1"})";
  std::string text = cache_text();
  text.replace(text.find("\"entries\":[") + 11, 0, bad + ",");
  const std::string history = R"([{"at":"2025-03-01T08:00:00Z","source":"here","ics":"X0"}])";
  text.replace(text.find("\"history\":{}"), 12, "\"history\":{\"/c/x.ics\":" + history + "}");
  write_file_text(folder.cache, text);

  Store store = open_store(folder.cache);
  EXPECT_EQ(store.tasks.size(), 2u);
  EXPECT_TRUE(store.history.empty());
  EXPECT_EQ(read_file_text(folder.dir / "tasks-cache.20250301T081500Z.skipped.json"),
            R"({"entries":[)" + bad + R"(],"history":{"/c/x.ics":)" + history + "}}");
  ASSERT_TRUE(store.open_notice);
  EXPECT_NE(store.open_notice->find("(2 saved records; the first: "), std::string::npos) << *store.open_notice;
}

TEST(HostileFiles, ACacheWhoseBadRecordsCannotBeKeptIsNeverSavedOver) {
  ScopedClock clock(base_time());
  DataFolder folder;
  fs::create_directories(folder.dir / "tasks-cache.20250301T081500Z.skipped.json");
  for (int n = 2; n <= 100; ++n)
    fs::create_directories(folder.dir / ("tasks-cache.20250301T081500Z-" + std::to_string(n) + ".skipped.json"));
  std::string text = cache_text();
  text.replace(text.find("\"entries\":[") + 11, 0, R"({"href":5},)");
  write_file_text(folder.cache, text);

  Store store = open_store(folder.cache);
  EXPECT_EQ(store.tasks.size(), 2u);
  ASSERT_TRUE(store.cache_write_refused);
  ASSERT_TRUE(store.open_notice);
  EXPECT_NE(store.open_notice->find("changes made now are not saved to it"), std::string::npos);
  store.dirty = true;
  EXPECT_FALSE(save_cache(store).ok());
  EXPECT_EQ(read_file_text(folder.cache), text);
}

// A value of any length in a file that does not read is quoted by its start only, in the log and in
// what the user is told.
TEST(HostileFiles, ALongValueIsNeverToldWhole) {
  ScopedClock clock(base_time());
  const std::string value(60 * 1024, 'v');
  DataFolder folder;
  write_file_text(folder.settings, "\"" + value + "\"");
  write_file_text(folder.reminders, R"({"snoozed":{"u1":")" + value + R"("}})");
  std::string cache = cache_text();
  cache.replace(cache.find("\"entries\":[") + 11, 0,
                R"({"href":"/c/x.ics","listId":"/c/","ics":"","state":")" + value + R"("},)");
  write_file_text(folder.cache, cache);

  LogCapture log;
  const Loaded loaded = load(folder);
  ASSERT_TRUE(loaded.settings.notice);
  ASSERT_TRUE(loaded.reminders.notice);
  ASSERT_TRUE(loaded.store.open_notice);
  for (const std::string* notice : {&*loaded.settings.notice, &*loaded.reminders.notice, &*loaded.store.open_notice}) {
    EXPECT_LT(notice->size(), 1024u) << notice->substr(0, 200);
    EXPECT_NE(notice->find("vvvvv"), std::string::npos);
  }
  for (const LogRecord& record : log.records())
    EXPECT_LT(record.message.size(), 1024u) << record.message.substr(0, 200);
  // The value itself is kept: in the settings file left as it is, in the copies kept aside.
  EXPECT_EQ(read_file_text(folder.settings).size(), value.size() + 2);
  EXPECT_NE(read_file_text(folder.dir / "tasks-cache.20250301T081500Z.skipped.json").find(value), std::string::npos);
  EXPECT_NE(read_file_text(folder.dir / "reminders.20250301T081500Z.corrupt.json").find(value), std::string::npos);
}
