#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_fixture.hpp"
#include "base/log.hpp"
#include "sync/cache_save.hpp"

using namespace quorvel;
using namespace quorvel::test;
using tasks_core::EntryState;

namespace {

// The number of entries in a written cache file.
std::size_t entries_in(const std::string& bytes) {
  const auto json = nlohmann::json::parse(bytes);
  return json.at("entries").size();
}

void add_task(TestApp& t, int n) {
  t.edit(
      [n](tasks_core::Store& store) { put_entry(store, "/task-" + std::to_string(n) + ".ics", EntryState::Created); });
}

// Waits until the one save task in flight has finished: it clears the flag once it holds the save
// lock, and the lock is free again when it is done.
void wait_for_save(TestApp& t) {
  ASSERT_TRUE(eventually([&] { return !t.state().save_scheduled.load(); }));
  std::lock_guard done(t.state().save_lock);
}

// Waits until every save task started so far has had time to run: a task started later than all
// of them on the same timer queue has run.
void settle(TestApp& t) {
  WatchFlag ran;
  t.runtime.spawn_after(t.app.timings().save_delay * 2, [&] { ran.set(); });
  ASSERT_TRUE(ran.wait_for(std::chrono::seconds(10)));
  wait_for_save(t);
}

}  // namespace

// A burst of edits from several threads, spread over a few milliseconds but all inside the save
// delay, costs one write holding the state after the last edit.
TEST(CacheSaveTest, BurstCostsOneWrite) {
  Timings timings = fast_timings();
  timings.save_delay = std::chrono::milliseconds(500);
  TestApp t({}, timings);
  std::vector<std::thread> editors;
  std::atomic<int> next{0};
  for (int i = 0; i < 4; ++i) {
    editors.emplace_back([&] {
      for (int n = next++; n < 100; n = next++) {
        add_task(t, n);
        schedule_save(t.app);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  for (auto& editor : editors) editor.join();

  ASSERT_TRUE(t.writer->wait_for_writes(1));
  settle(t);
  const auto writes = t.writer->writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_TRUE(writes[0].ok);
  EXPECT_EQ(writes[0].path, t.cache_path());
  EXPECT_EQ(entries_in(writes[0].bytes), 100u);
  EXPECT_EQ(tasks_core::read_file_text(t.cache_path()), writes[0].bytes);
  EXPECT_FALSE(t.state().store.lock()->dirty);
}

// A change made while the file is being written starts a second save, which writes after the
// first one is done.
TEST(CacheSaveTest, ChangeDuringWriteSchedulesAnotherSave) {
  TestApp t;
  add_task(t, 1);
  t.writer->set_open(false);
  schedule_save(t.app);
  ASSERT_TRUE(t.writer->wait_for_held_write());
  EXPECT_FALSE(t.state().save_scheduled.load()) << "the writing save has taken its flag down";

  add_task(t, 2);
  schedule_save(t.app);
  EXPECT_TRUE(t.state().save_scheduled.load()) << "a second save is waiting";
  t.writer->set_open(true);

  ASSERT_TRUE(t.writer->wait_for_writes(2));
  settle(t);
  const auto writes = t.writer->writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(entries_in(writes[0].bytes), 1u);
  EXPECT_EQ(entries_in(writes[1].bytes), 2u);
  EXPECT_EQ(t.writer->most_in_flight(), 1) << "two saves never write at once";
}

TEST(CacheSaveTest, NothingToWrite) {
  struct Case {
    const char* name;
    bool dirty;
    bool has_path;
  };
  const Case cases[] = {{"clean store", false, true}, {"store without a file", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t;
    t.edit([&](tasks_core::Store& store) {
      put_entry(store, "/a.ics", EntryState::Created);
      store.dirty = c.dirty;
      if (!c.has_path) store.path.reset();
    });
    schedule_save(t.app);
    settle(t);
    EXPECT_TRUE(t.writer->writes().empty());
    EXPECT_FALSE(std::filesystem::exists(t.cache_path()));
  }
}

// A write that fails is logged and leaves the store unsaved, so that the next save writes it
// although nothing changed since.
TEST(CacheSaveTest, FailedWriteIsLoggedAndRetriedByTheNextSave) {
  TestApp t;
  const auto blocker = t.folder / "blocker";
  tasks_core::write_file_text(blocker, "a file where the data folder should be");
  const auto cache = blocker / "app.quorvel.desktop" / "tasks-cache.json";
  t.edit([&](tasks_core::Store& store) {
    store.path = cache;
    put_entry(store, "/a.ics", EntryState::Created);
  });

  tasks_core::LogCapture log;
  schedule_save(t.app);
  ASSERT_TRUE(t.writer->wait_for_writes(1));
  wait_for_save(t);
  ASSERT_FALSE(t.writer->writes()[0].ok);
  const auto records = log.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, tasks_core::LogLevel::Error);
  EXPECT_EQ(records[0].target, "quorvel_lib");
  EXPECT_EQ(records[0].message.rfind("saving cache failed: Could not save local data: ", 0), 0u) << records[0].message;
  EXPECT_TRUE(t.state().store.lock()->dirty);

  std::filesystem::remove(blocker);
  schedule_save(t.app);
  ASSERT_TRUE(t.writer->wait_for_writes(2));
  wait_for_save(t);
  const auto writes = t.writer->writes();
  ASSERT_TRUE(writes[1].ok);
  EXPECT_EQ(tasks_core::read_file_text(cache), writes[1].bytes);
  EXPECT_EQ(entries_in(writes[1].bytes), 1u);
  EXPECT_FALSE(t.state().store.lock()->dirty);
}
