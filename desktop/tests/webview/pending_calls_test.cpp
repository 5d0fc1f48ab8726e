// The way back of a call's answer: once, on the main thread, dropped when its view has gone.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "bridge/pending_calls.hpp"

namespace quorvel {
namespace {

// A main thread that runs its queue only when the test says so.
class ManualMain {
 public:
  // The returned PostToMain queues under the mutex and answers false once close has run, so code
  // under test sees the main thread as stopped.
  PostToMain post() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      queue_.push_back(std::move(task));
      return true;
    };
  }
  // Pops each task under the lock but runs it outside, so a task that posts again does not
  // deadlock on mutex_. It keeps going until the queue is empty, including tasks queued while
  // running.
  void run() {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();
    }
  }
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  std::size_t queued() {
    std::lock_guard lock(mutex_);
    return queue_.size();
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  bool closed_ = false;
};

// add registers the page's reply callback under an id, and answer_route ties that id to the post,
// the shared table and the command name.
TEST(PendingCalls, TheFirstAnswerReachesThePageOnTheMainThreadAndLaterOnesAreDropped) {
  ManualMain main;
  auto calls = std::make_shared<PendingCalls>();
  std::vector<CommandReply> sent;
  const auto id = calls->add([&](const CommandReply& reply) { sent.push_back(reply); });
  Responder route = answer_route(main.post(), calls, id, "sync_now");

  // Answered off the main thread: the first answer is accepted (true), the second is refused
  // (false) and never queued.
  std::thread worker([route] {
    EXPECT_TRUE(route.answer({true, "{}"}));
    EXPECT_FALSE(route.answer({false, "again"}));
  });
  worker.join();
  // The answer waits in the queue until run, so the callback sees it only on the thread that runs
  // the queue.
  EXPECT_TRUE(sent.empty()) << "nothing is sent off the main thread";
  main.run();
  EXPECT_EQ(sent, (std::vector<CommandReply>{{true, "{}"}}));
  // Delivering the answer removes the call's entry from the table.
  EXPECT_EQ(calls->size(), 0u);
}

TEST(PendingCalls, AnAnswerForAViewThatHasGoneIsDropped) {
  ManualMain main;
  auto calls = std::make_shared<PendingCalls>();
  int sent = 0;
  Responder route = answer_route(main.post(), calls, calls->add([&](const CommandReply&) { ++sent; }), "get_events");
  // Drops the test's only owner of the table. The route still accepts the answer (true), but once
  // run it reaches no callback.
  calls.reset();
  EXPECT_TRUE(route.answer({true, "{}"}));
  main.run();
  EXPECT_EQ(sent, 0);
}

TEST(PendingCalls, ACallWhoseLastRouteGoesUnansweredIsRejected) {
  ManualMain main;
  auto calls = std::make_shared<PendingCalls>();
  std::vector<CommandReply> sent;
  {
    // Neither the route nor its copy answers. Only when the last of them goes is a rejection
    // naming the command posted, and it is posted once, not once per copy.
    Responder route =
        answer_route(main.post(), calls, calls->add([&](const CommandReply& r) { sent.push_back(r); }), "connect");
    Responder copy = route;
  }
  main.run();
  EXPECT_EQ(sent, (std::vector<CommandReply>{{false, "Command connect ended without an answer"}}));
}

TEST(PendingCalls, NothingIsSentOnceTheMainThreadHasStopped) {
  ManualMain main;
  auto calls = std::make_shared<PendingCalls>();
  int sent = 0;
  Responder route = answer_route(main.post(), calls, calls->add([&](const CommandReply&) { ++sent; }), "sync_now");
  // From here on posts fail: answer still returns true, nothing is queued, and the entry stays in
  // the table.
  main.close();
  EXPECT_TRUE(route.answer({true, "{}"}));
  EXPECT_EQ(main.queued(), 0u);
  EXPECT_EQ(calls->size(), 1u) << "the handle stays with its view until the view goes";
}

}  // namespace
}  // namespace quorvel
