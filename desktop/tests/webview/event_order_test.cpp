// The batches of events on their way to the pages: joined while nothing else was posted, taken oldest first, and a gathering thread's events held back for its answer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bridge/event_order.hpp"

namespace quorvel {
namespace {

std::vector<std::string> names(const EventOrder::Batch& batch) {
  std::vector<std::string> out;
  for (const auto& each : batch.events) out.push_back(each.event);
  return out;
}

// The main thread's queue as the order fills it: "flush", or the text an answer's task writes.
struct Posts {
  std::vector<std::string> seen;
  std::vector<std::function<void()>> tasks;
  std::string answered;

  std::shared_ptr<EventOrder> order() {
    return std::make_shared<EventOrder>(
        [this](std::function<void()> task) {
          tasks.push_back(task);
          seen.push_back("posted");
          return true;
        },
        [this] { answered += "flush;"; });
  }
  std::function<void()> answer(const std::string& text) {
    return [this, text] { answered += text + ";"; };
  }
};

TEST(EventOrder, EventsJoinTheOpenBatchUntilAnotherPostOrItsFlushComesBetween) {
  Posts posts;
  auto order = posts.order();
  ASSERT_TRUE(order->emit({"sync-status", "1", std::nullopt}));
  ASSERT_TRUE(order->emit({"changes", "2", std::nullopt}));
  EXPECT_EQ(posts.tasks.size(), 1u) << "joins the batch whose flush is on its way";
  order->post_answer("main", posts.answer("an answer"));
  order->emit({"notices", "3", "main"});
  order->emit({"changes", "4", std::nullopt});
  ASSERT_EQ(posts.tasks.size(), 3u) << "must not overtake the answer";
  for (const auto& task : posts.tasks) task();
  EXPECT_EQ(posts.answered, "flush;an answer;flush;");

  const EventOrder::Batch first = order->take_oldest();
  EXPECT_EQ(names(first), (std::vector<std::string>{"sync-status", "changes"}));
  EXPECT_EQ(first.events[1].payload, "2");
  EXPECT_FALSE(first.answer);
  const EventOrder::Batch second = order->take_oldest();
  EXPECT_EQ(names(second), (std::vector<std::string>{"notices", "changes"}));
  EXPECT_EQ(second.events[0].target, "main");
  order->emit({"open-task", "5", "main"});
  EXPECT_EQ(names(order->take_oldest()), std::vector<std::string>{"open-task"}) << "a batch taken takes no more";
  EXPECT_TRUE(order->take_oldest().events.empty());
}

TEST(EventOrder, AGatheringThreadsEventsGoWithItsAnswerUnlessAnotherThreadPostsFirst) {
  Posts posts;
  auto order = posts.order();
  {
    const auto gathering = order->gather();
    EXPECT_EQ(order->gather(), nullptr) << "the outer gathering goes on";
    order->emit({"sync-status", "1", std::nullopt});
    order->emit({"changes", "2", std::nullopt});
    EXPECT_TRUE(posts.tasks.empty()) << "held back for the answer";
    order->post_answer("main", posts.answer("edited"));
    order->emit({"notices", "3", std::nullopt});
  }
  ASSERT_EQ(posts.tasks.size(), 2u) << "one post for the events and their answer, one for what came after";
  EventOrder::Batch batch = order->take_oldest();
  EXPECT_EQ(names(batch), (std::vector<std::string>{"sync-status", "changes"}));
  ASSERT_TRUE(batch.answer);
  EXPECT_EQ(batch.answer->view, "main");
  batch.answer->send();
  EXPECT_EQ(posts.answered, "edited;");
  EXPECT_EQ(names(order->take_oldest()), std::vector<std::string>{"notices"});

  // Another thread's event sends the held batch on and joins it; the answer then goes on its own, after it.
  {
    const auto gathering = order->gather();
    order->emit({"sync-status", "4", std::nullopt});
    std::thread([&] { order->emit({"changes", "5", std::nullopt}); }).join();
    EXPECT_EQ(posts.tasks.size(), 3u);
    order->post_answer("main", posts.answer("late"));
    EXPECT_EQ(posts.tasks.size(), 4u);
  }
  batch = order->take_oldest();
  EXPECT_EQ(names(batch), (std::vector<std::string>{"sync-status", "changes"}));
  EXPECT_FALSE(batch.answer);

  // Another thread's answer sends the held batch on before it; a gathering that ends unanswered sends what it held.
  {
    const auto gathering = order->gather();
    order->emit({"changes", "6", std::nullopt});
    std::thread([&] { order->post_answer("quick-add", posts.answer("other")); }).join();
    ASSERT_EQ(posts.tasks.size(), 6u);
    order->emit({"changes", "7", std::nullopt});
  }
  ASSERT_EQ(posts.tasks.size(), 7u);
  posts.answered.clear();
  for (std::size_t i = 4; i < posts.tasks.size(); ++i) posts.tasks[i]();
  EXPECT_EQ(posts.answered, "flush;other;flush;");
  EXPECT_EQ(names(order->take_oldest()), std::vector<std::string>{"changes"});
  EXPECT_EQ(order->take_oldest().events[0].payload, "7");
}

}  // namespace
}  // namespace quorvel
