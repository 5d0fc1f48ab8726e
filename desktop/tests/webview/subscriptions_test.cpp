// Which windows an emitted event reaches.
#include <gtest/gtest.h>

#include "bridge/subscriptions.hpp"

namespace quorvel {
namespace {

using Windows = std::vector<std::string>;

// Each listen gives a nonzero id, distinct even for the same window and event. A window subscribed
// twice is still listed once. No target reaches every subscribed window, and a target narrows the
// list to that window. An event with no subscribers, or a target that is not subscribed, gives an
// empty list.
TEST(Subscriptions, AnEventReachesEachSubscribedWindowOfItsTargetOnce) {
  Subscriptions subscriptions;
  const auto first = subscriptions.listen("main", "snapshot");
  const auto second = subscriptions.listen("main", "snapshot");
  subscriptions.listen("quick-add", "snapshot");
  subscriptions.listen("quick-add", "quick-add-open");
  EXPECT_GT(first, 0u);
  EXPECT_NE(first, second);

  EXPECT_EQ(subscriptions.recipients("snapshot", std::nullopt), (Windows{"main", "quick-add"}));
  EXPECT_EQ(subscriptions.recipients("snapshot", "main"), (Windows{"main"}));
  EXPECT_EQ(subscriptions.recipients("quick-add-open", "main"), Windows{});
  EXPECT_EQ(subscriptions.recipients("open-task", std::nullopt), Windows{});
}

TEST(Subscriptions, UnlistenEndsOnlyThatWindowsSubscriptionAndClearEndsAll) {
  Subscriptions subscriptions;
  const auto main_id = subscriptions.listen("main", "snapshot");
  const auto quick_id = subscriptions.listen("quick-add", "snapshot");
  // unlisten with another window's id or an unknown id changes nothing: an id ends a subscription
  // only for the window that made it.
  subscriptions.unlisten("main", quick_id);  // another window's id
  subscriptions.unlisten("main", 999);       // unknown
  EXPECT_TRUE(subscriptions.subscribed("quick-add", "snapshot"));
  subscriptions.unlisten("main", main_id);
  EXPECT_FALSE(subscriptions.subscribed("main", "snapshot"));

  subscriptions.listen("quick-add", "sync-status");
  // clear ends all of the window's subscriptions, both snapshot and sync-status.
  subscriptions.clear("quick-add");
  EXPECT_EQ(subscriptions.recipients("snapshot", std::nullopt), Windows{});
  EXPECT_EQ(subscriptions.recipients("sync-status", std::nullopt), Windows{});
  // A fresh id after clear is greater than the one cleared, so an old id cannot come back to name
  // a new subscription.
  EXPECT_GT(subscriptions.listen("quick-add", "snapshot"), quick_id) << "ids are never given twice";
}

}  // namespace
}  // namespace quorvel
