// The shell calls behind the page's updater and restart.
#include "update/update_calls.hpp"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

class RecordingExit final : public ExitService {
 public:
  void request_exit(int code) override { codes.push_back(code); }
  std::vector<int> codes;
};

TEST(UpdateCallsTest, WithoutAnUpdaterEveryCallFails) {
  RecordingEventSink events;
  for (const auto& answer :
       {updater_check_call(nullptr), updater_download_call(nullptr, events, "main"), updater_install_call(nullptr)}) {
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().text, "Updates are not available");
  }
  EXPECT_TRUE(events.events().empty());
}

TEST(UpdateCallsTest, RestartAnswersNullAndEndsWithCodeZero) {
  RestartPlan plan("/nonexistent/quorvel");
  RecordingExit exit;
  const auto answer = restart_call(plan, exit);
  ASSERT_TRUE(answer.ok());
  EXPECT_TRUE(answer->is_null());
  EXPECT_EQ(exit.codes, std::vector<int>{0});
  EXPECT_TRUE(plan.requested());
}

}  // namespace
}  // namespace quorvel
