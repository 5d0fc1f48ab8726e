#include "glib_main_thread.hpp"

#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <future>
#include <thread>

#include "app_fixture.hpp"
#include "shell/main_thread.hpp"

namespace quorvel {
namespace {

using test::eventually;

class GlibMainThreadTest : public ::testing::Test {
 protected:
  GlibMainThreadTest() : context_(g_main_context_new()), main_(std::make_unique<GlibMainThread>(context_)) {}
  ~GlibMainThreadTest() override {
    main_.reset();
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_unref(context_);
  }

  // Runs what is ready on the main context.
  void iterate() {
    while (g_main_context_iteration(context_, FALSE)) {
    }
  }

  GMainContext* context_;
  std::unique_ptr<GlibMainThread> main_;
};

TEST_F(GlibMainThreadTest, PostIsDeferredAndKeepsOrderRunOnMainIsImmediate) {
  std::vector<int> ran;
  ASSERT_TRUE(main_->post([&] { ran.push_back(1); }).ok());
  ASSERT_TRUE(main_->post([&] { ran.push_back(2); }).ok());
  ASSERT_TRUE(run_on_main(*main_, [&] { ran.push_back(3); }).ok());
  EXPECT_EQ(ran, std::vector<int>{3});
  iterate();
  EXPECT_EQ(ran, (std::vector<int>{3, 1, 2}));
}

TEST_F(GlibMainThreadTest, QueryRunsAtOnceOnTheMainThreadAndIsAwaitedElsewhere) {
  EXPECT_EQ(*query_on_main(*main_, [] { return 7; }), 7);

  const std::thread::id main_id = std::this_thread::get_id();
  auto asked = std::async(std::launch::async,
                          [&] { return query_on_main(*main_, [&] { return std::this_thread::get_id() == main_id; }); });
  // The worker waits until the main context runs its task.
  while (asked.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) iterate();
  auto answer = asked.get();
  ASSERT_TRUE(answer.ok());
  EXPECT_TRUE(*answer);

  std::atomic<bool> ran{false};
  std::thread worker([&] { ASSERT_TRUE(run_on_main(*main_, [&] { ran = true; }).ok()); });
  worker.join();
  EXPECT_FALSE(ran);
  iterate();
  EXPECT_TRUE(ran);
}

TEST_F(GlibMainThreadTest, OnceClosedEverythingFailsAtOnce) {
  bool ran = false;
  ASSERT_TRUE(main_->post([&] { ran = true; }).ok());
  main_->close();
  EXPECT_FALSE(main_->is_open());
  EXPECT_FALSE(main_->post([&] { ran = true; }).ok());
  EXPECT_FALSE(run_on_main(*main_, [&] { ran = true; }).ok());
  EXPECT_FALSE(query_on_main(*main_, [&] { return ran = true; }).ok());
  auto from_worker = std::async(std::launch::async, [&] { return query_on_main(*main_, [] { return 1; }); });
  EXPECT_FALSE(from_worker.get().ok());
  iterate();
  EXPECT_FALSE(ran) << "a task queued before the end is dropped";
}

TEST_F(GlibMainThreadTest, AWaitingWorkerIsReleasedWhenTheLoopEnds) {
  auto asked = std::async(std::launch::async, [&] { return query_on_main(*main_, [] { return 1; }); });
  ASSERT_TRUE(eventually([&] { return g_main_context_pending(context_) != FALSE; }));
  main_->close();
  auto answer = asked.get();
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().text, "the main thread is no longer running");
}

}  // namespace
}  // namespace quorvel
