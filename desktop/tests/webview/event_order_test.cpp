// The batches of events on their way to the pages: joined while nothing else was posted, taken oldest first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/event_order.hpp"

namespace quorvel {
namespace {

std::vector<std::string> names(const EventOrder::Batch& batch) {
  std::vector<std::string> out;
  for (const auto& each : batch.events) out.push_back(each.event);
  return out;
}

TEST(EventOrder, EventsJoinTheOpenBatchUntilAnotherPostOrItsFlushComesBetween) {
  EventOrder order;
  EXPECT_TRUE(order.hold({"sync-status", "1", std::nullopt}));
  EXPECT_FALSE(order.hold({"changes", "2", std::nullopt})) << "joins the batch whose flush is on its way";
  order.count_post();  // an answer, posted after them
  EXPECT_TRUE(order.hold({"notices", "3", "main"})) << "must not overtake the answer";
  EXPECT_FALSE(order.hold({"changes", "4", std::nullopt}));

  const EventOrder::Batch first = order.take_oldest();
  EXPECT_EQ(names(first), (std::vector<std::string>{"sync-status", "changes"}));
  EXPECT_EQ(first.events[1].payload, "2");
  const EventOrder::Batch second = order.take_oldest();
  EXPECT_EQ(names(second), (std::vector<std::string>{"notices", "changes"}));
  EXPECT_EQ(second.events[0].target, "main");
  EXPECT_TRUE(order.hold({"open-task", "5", "main"})) << "a batch taken for delivery takes no more";
  EXPECT_EQ(names(order.take_oldest()), std::vector<std::string>{"open-task"});
  EXPECT_TRUE(order.take_oldest().events.empty());
}

}  // namespace
}  // namespace quorvel
