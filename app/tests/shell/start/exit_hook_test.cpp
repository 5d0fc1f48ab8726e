#include "shell/start/exit_hook.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "app_fixture.hpp"
#include "base/log.hpp"
#include "shell/shell_fixture.hpp"
#include "store/cache_file.hpp"

namespace quorvel::test {
namespace {

using tasks_core::EntryState;

tasks_core::Store dirty_store() {
  tasks_core::Store store;
  put_entry(store, "/a.ics", EntryState::Created);
  return store;
}

TEST(ExitHookTest, BeforeTheStateExistsNothingIsTouched) {
  ShellFixture t;
  on_exit(t.app);
  EXPECT_FALSE(std::filesystem::exists(t.home / "data"));
  EXPECT_TRUE(t.fake->calls().empty());
}

TEST(ExitHookTest, ADirtyStoreIsSavedAndACleanOneIsLeftAlone) {
  {
    ShellFixture t;
    AppState& state = t.register_state({}, {}, dirty_store());
    on_exit(t.app);
    const auto cache = t.data_dir() / tasks_core::kCacheFileName;
    ASSERT_TRUE(std::filesystem::exists(cache));
    EXPECT_NE(tasks_core::read_file_text(cache).find("/a.ics"), std::string::npos);
    EXPECT_FALSE(state.store.lock()->dirty);
  }
  {
    ShellFixture t;
    tasks_core::Store clean = dirty_store();
    clean.dirty = false;
    t.register_state({}, {}, std::move(clean));
    on_exit(t.app);
    EXPECT_FALSE(std::filesystem::exists(t.home / "data"));
  }
}

// A save that holds the save lock finishes first; the exit hook then writes what changed meanwhile.
TEST(ExitHookTest, WaitsForTheSaveLock) {
  ShellFixture t;
  AppState& state = t.register_state();
  std::atomic<bool> done{false};
  std::thread exiting;
  {
    std::lock_guard saving(state.save_lock);
    exiting = std::thread([&] {
      on_exit(t.app);
      done = true;
    });
    // While the lock is held the store changes; the exit hook must not have saved before.
    put_entry(*state.store.lock(), "/late.ics", EntryState::Created);
    EXPECT_FALSE(done);
  }
  exiting.join();
  EXPECT_NE(tasks_core::read_file_text(t.data_dir() / tasks_core::kCacheFileName).find("/late.ics"), std::string::npos);
}

TEST(ExitHookTest, AFailedSaveIsLogged) {
  tasks_core::LogCapture capture;
  ShellFixture t;
  // The data folder's place is taken by a file: nothing can be written under it.
  std::filesystem::create_directories(t.home / "data");
  tasks_core::write_file_text(t.data_dir(), "not a folder");
  AppState& state = t.register_state({}, {}, dirty_store());
  on_exit(t.app);
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(capture.records()[0].level, tasks_core::LogLevel::Error);
  EXPECT_EQ(capture.records()[0].target, "quorvel_lib");
  EXPECT_EQ(capture.records()[0].message.rfind("saving cache on exit failed: Could not save local data: ", 0), 0u)
      << capture.records()[0].message;
  EXPECT_TRUE(state.store.lock()->dirty);
}

}  // namespace
}  // namespace quorvel::test
