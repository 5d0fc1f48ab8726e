#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "event_sink.hpp"
#include "runtime.hpp"
#include "watch_flag.hpp"

using namespace quorvel;
using namespace std::chrono_literals;

TEST(RuntimeTest, SpawnDelayedAndBlockingWork) {
  Runtime runtime(2, 1);
  WatchFlag spawned, delayed;
  runtime.spawn([&] { spawned.set(); });
  const auto start = std::chrono::steady_clock::now();
  std::atomic<std::chrono::steady_clock::duration> waited{};
  runtime.spawn_after(20ms, [&] {
    waited = std::chrono::steady_clock::now() - start;
    delayed.set();
  });
  EXPECT_TRUE(spawned.wait_for(5s));
  EXPECT_TRUE(delayed.wait_for(5s));
  EXPECT_GE(waited.load(), 20ms) << "a delayed task must not run early";
  auto answer = runtime.run_blocking([] { return 42; });
  EXPECT_EQ(answer.get(), 42);
  auto failing = runtime.run_blocking([]() -> int { throw std::runtime_error("boom"); });
  EXPECT_THROW(failing.get(), std::runtime_error);
  runtime.spawn([] { throw std::runtime_error("escaped"); });  // must not end the process
  WatchFlag after;
  runtime.spawn([&] { after.set(); });
  EXPECT_TRUE(after.wait_for(5s));
}

TEST(RuntimeTest, WatchFlagWakesEveryWaiter) {
  WatchFlag flag;
  EXPECT_FALSE(flag.wait_for(1ms));
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) waiters.emplace_back([&] { woken += flag.wait_for(10s) ? 1 : 0; });
  flag.set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(woken.load(), 4);
  EXPECT_TRUE(WatchFlag(true).is_set());
}

TEST(EventSinkTest, NamesAreChecked) {
  RecordingEventSink sink;
  for (const char* good : {"sync-status", "changes", "a/b:c_d"}) EXPECT_TRUE(sink.emit(good, nullptr).ok());
  for (const char* bad : {"", "sync status", "x.y", "\xC3\xA4"}) EXPECT_FALSE(sink.emit(bad, nullptr).ok());
  EXPECT_EQ(sink.events().size(), 3u);
  EXPECT_EQ(sink.named("changes").size(), 1u);
}

// A worker waiting for blocking work it handed off keeps shutdown waiting until that work has run,
// instead of the blocking pool stopping under it.
TEST(RuntimeTest, ShutdownLetsHandedOffBlockingWorkFinish) {
  Runtime runtime(1, 1);
  WatchFlag release, waiting;
  auto first = runtime.run_blocking([&] { release.wait_for(10s); });  // occupies the blocking thread
  std::atomic<int> answer{0};
  runtime.spawn([&] {
    auto handed_off = runtime.run_blocking([] { return 7; });  // queued behind `first`
    waiting.set();
    answer = handed_off.get();
  });
  ASSERT_TRUE(waiting.wait_for(5s));
  auto stopped = std::async(std::launch::async, [&] { runtime.shutdown(); });
  std::this_thread::sleep_for(20ms);  // let shutdown begin before the blocking thread frees up
  release.set();
  ASSERT_EQ(stopped.wait_for(10s), std::future_status::ready) << "shutdown hangs";
  EXPECT_EQ(answer.load(), 7);
}

// Work waiting on the network threads never holds up a worker, and a shutdown with a limit leaves a
// task that does not end behind instead of waiting for it.
TEST(RuntimeTest, NetworkWorkKeepsOffTheWorkersAndALimitedShutdownLeavesAStuckTaskBehind) {
  auto* runtime = new Runtime(1, 1, 1);  // left to the end of the test process once given up on
  // Shared with the tasks, which may outlive this test.
  auto release = std::make_shared<WatchFlag>();
  auto stuck = std::make_shared<WatchFlag>();
  auto queued_ran = std::make_shared<WatchFlag>();
  auto worked = std::make_shared<WatchFlag>();
  runtime->spawn_network([release, stuck] {
    stuck->set();
    release->wait_for(60s);
  });
  ASSERT_TRUE(stuck->wait_for(5s));
  runtime->spawn_network_after(1ms, [queued_ran] { queued_ran->set(); });  // behind the stuck one
  runtime->spawn([worked] { worked->set(); });
  EXPECT_TRUE(worked->wait_for(5s));
  EXPECT_FALSE(runtime->shutdown_within(50ms));
  release->set();
  EXPECT_FALSE(queued_ran->is_set());

  Runtime idle(1, 1, 1);
  EXPECT_TRUE(idle.shutdown_within(10s));
}
