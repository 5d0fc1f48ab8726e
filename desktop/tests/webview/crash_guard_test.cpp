#include "pages/crash_guard.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel {
namespace {

using Next = CrashGuard::Next;
using std::chrono::seconds;

TEST(CrashGuardTest, ReloadsUntilTooManyCrashesComeWithinTheSpanThenStaysGivenUp) {
  struct Case {
    const char* name;
    std::vector<seconds> crashes;  // since the start
    std::vector<Next> expected;
  };
  const std::vector<Case> cases{
      {"one crash", {seconds(0)}, {Next::Reload}},
      {"two quick crashes", {seconds(0), seconds(5)}, {Next::Reload, Next::Reload}},
      {"a third quick crash", {seconds(0), seconds(5), seconds(10)}, {Next::Reload, Next::Reload, Next::GiveUp}},
      {"crashes spread wider than the span",
       {seconds(0), seconds(100), seconds(200), seconds(300)},
       {Next::Reload, Next::Reload, Next::Reload, Next::Reload}},
      {"the oldest leaves the span just in time",
       {seconds(0), seconds(60), seconds(120)},
       {Next::Reload, Next::Reload, Next::Reload}},
      {"given up stays given up",
       {seconds(0), seconds(1), seconds(2), seconds(1000)},
       {Next::Reload, Next::Reload, Next::GiveUp, Next::GiveUp}},
  };
  const auto start = CrashGuard::Clock::time_point{} + std::chrono::hours(1);
  for (const Case& c : cases) {
    CrashGuard guard;
    std::vector<Next> got;
    for (seconds at : c.crashes) got.push_back(guard.on_crash(start + at));
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace quorvel
