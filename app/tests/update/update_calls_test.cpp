// The bodies behind the page's updater and restart.
#include "update/update_calls.hpp"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// Records the requested exit codes instead of ending the process.
class RecordingExit final : public ExitService {
 public:
  void request_exit(int code) override { codes.push_back(code); }
  std::vector<int> codes;
};

// With a null updater or a null plan every call fails with the same text, nothing is emitted and
// no exit is requested.
TEST(UpdateCallsTest, WithoutAnUpdaterOrARestartPlanEveryCallFails) {
  RecordingEventSink events;
  const auto check = updater_check_call(nullptr);
  ASSERT_FALSE(check.ok());
  EXPECT_EQ(check.error().text, "Updates are not available");
  RecordingExit exit;
  for (const auto& answer :
       {updater_download_call(nullptr, events, "main"), updater_install_call(nullptr), restart_call(nullptr, exit)}) {
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().text, "Updates are not available");
  }
  EXPECT_TRUE(events.events().empty());
  EXPECT_TRUE(exit.codes.empty());
}

TEST(UpdateCallsTest, RestartAnswersNullAndEndsWithCodeZero) {
  // The path does not have to exist. The call answers null, requests exit code 0 once, and the
  // plan records that a restart was requested.
  RestartPlan plan("/nonexistent/quorvel");
  RecordingExit exit;
  const auto answer = restart_call(&plan, exit);
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer_json(*answer), "null");
  EXPECT_EQ(exit.codes, std::vector<int>{0});
  EXPECT_TRUE(plan.requested());
}

}  // namespace
}  // namespace quorvel
