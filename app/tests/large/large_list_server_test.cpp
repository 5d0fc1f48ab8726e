// A list of 20,000 tasks against the Baikal-like test server as it is set up (sabre/dav 1.8, no
// index on its object table, and here 2 PHP workers), where the whole list is beyond what the
// server answers in one request: the first synchronisation brings every task, a change on the server then costs the
// listings and one small download, and a run without changes the collection listing alone.
// Untimed. Long (minutes): registered apart from the other server tests under the CTest label
// "large", and run only when QUORVEL_LARGE_TESTS=1 (as .ci/run sets it); skipped otherwise.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sync_server_fixture.hpp"

using namespace quorvel;
using namespace quorvel::test;
using tasks_core::Store;

namespace {

constexpr int kTasks = 20000;

class LargeListServerTest : public ServerSyncTest {
 protected:
  void SetUp() override {
    const char* wanted = std::getenv("QUORVEL_LARGE_TESTS");
    if (wanted == nullptr || std::string(wanted) != "1") GTEST_SKIP() << "set QUORVEL_LARGE_TESTS=1 to run it";
    ServerSyncTest::SetUp();
  }
};

TEST_P(LargeListServerTest, AFirstAndAOneChangeSynchronisationOfTwentyThousandTasksSucceed) {
  std::string calendar = list_a.substr(home_path.size());
  calendar.pop_back();
  const std::string seed = std::string(QUORVEL_TEST_SERVER_SCRIPTS) + "/seed-tasks.sh '" + server.info_file + "' '" +
                           calendar + "' " + std::to_string(kTasks) + " >/dev/null";
  ASSERT_EQ(std::system(seed.c_str()), 0) << seed;

  proxy->reset_most_in_flight();
  sync_ok();
  with_store([&](Store& s) {
    EXPECT_EQ(s.tasks.size(), static_cast<std::size_t>(kTasks));
    EXPECT_EQ(tasks_core::pending_count(s), 0u);
    EXPECT_TRUE(s.last_sync.has_value());
  });
  std::size_t downloads = 0;
  std::size_t whole_queries = 0;
  for (const auto& request : proxy->requests()) {
    if (request.target != list_a) continue;
    if (request.body.find("calendar-multiget") != std::string::npos) ++downloads;
    if (request.body.find("calendar-query") != std::string::npos) ++whole_queries;
  }
  // Listed, then fetched in parts of a hundred; never asked for whole, which this server cannot
  // answer within its time limit. The server has few workers (2): the most multigets at once
  // are all answered in time.
  EXPECT_EQ(downloads, static_cast<std::size_t>(kTasks / 100));
  EXPECT_EQ(whole_queries, 0u);
  EXPECT_LE(proxy->most_in_flight(), static_cast<int>(app->app.timings().multiget_pacing.most));

  char number[16];
  std::snprintf(number, sizeof number, "%06d", 12345);
  const std::string changed = list_a + "seed-" + calendar + "-" + number + ".ics";
  other_edits(changed, "Changed elsewhere");
  proxy->clear_requests();
  sync_ok();
  std::vector<std::string> sent;
  for (const auto& request : proxy->requests()) {
    std::string line = request.method + " " + request.target;
    if (request.body.find("calendar-multiget") != std::string::npos) {
      for (const std::string& href : FakeCalDav::multiget_hrefs(request.body)) line += " " + href;
    }
    sent.push_back(line);
  }
  EXPECT_EQ(sent, (std::vector<std::string>{"PROPFIND " + home_path, "PROPFIND " + list_a,
                                            "REPORT " + list_a + " " + changed}));
  with_store([&](Store& s) {
    EXPECT_EQ(summary_of(s, changed), "Changed elsewhere");
    EXPECT_EQ(s.tasks.size(), static_cast<std::size_t>(kTasks));
  });

  proxy->clear_requests();
  sync_ok();
  EXPECT_EQ(proxy->requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Servers, LargeListServerTest, ::testing::Values("baikal"),
                         [](const auto& info) { return info.param; });

}  // namespace
