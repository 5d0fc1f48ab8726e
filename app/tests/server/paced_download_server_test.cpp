// A list downloaded in many multigets against the real Baikal-like server, through a proxy that
// answers some of them 503: every task arrives, and the proxy never has more multigets under way at
// once than the run's bound.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sync_server_fixture.hpp"

using namespace quorvel;
using namespace quorvel::test;
using tasks_core::Store;

namespace {

constexpr int kTasks = 1500;

class PacedDownloadServerTest : public ServerSyncTest {};

TEST_P(PacedDownloadServerTest, ALargeDownloadWithSomeMultigetsRefusedBringsEveryTask) {
  std::string calendar = list_a.substr(home_path.size());
  calendar.pop_back();
  const std::string seed = std::string(QUORVEL_TEST_SERVER_SCRIPTS) + "/seed-tasks.sh '" + server.info_file + "' '" +
                           calendar + "' " + std::to_string(kTasks) + " >/dev/null";
  ASSERT_EQ(std::system(seed.c_str()), 0) << seed;

  // The new list is listed and downloaded in multigets, never asked for whole. The first answer to
  // every fourth multiget is 503.
  std::mutex mutex;
  std::map<std::string, int> attempts;  // by the multiget's first href
  int multigets = 0;
  int refused = 0;
  int whole_queries = 0;
  proxy->set_fault([&](const ServedRequest& request) -> std::optional<ScriptedReply> {
    if (request.method != "REPORT" || request.target != list_a) return std::nullopt;
    if (request.body.find("calendar-query") != std::string::npos) {
      std::lock_guard lock(mutex);
      ++whole_queries;
      return ScriptedReply::answer(503);
    }
    const std::vector<std::string> hrefs = FakeCalDav::multiget_hrefs(request.body);
    if (hrefs.empty()) return std::nullopt;
    std::lock_guard lock(mutex);
    const bool first_attempt = attempts[hrefs.front()]++ == 0;
    if (!first_attempt || multigets++ % 4 != 0) return std::nullopt;
    ++refused;
    return ScriptedReply::answer(503, {{"Retry-After", "1"}}, "Unavailable\n");
  });
  proxy->reset_most_in_flight();

  sync_ok();

  const int bound = static_cast<int>(app->app.timings().multiget_pacing.most);
  EXPECT_LE(proxy->most_in_flight(), bound);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(whole_queries, 0);
    EXPECT_EQ(attempts.size(), static_cast<std::size_t>(kTasks / 100));
    EXPECT_EQ(refused, (kTasks / 100 + 3) / 4);
  }
  with_store([&](Store& s) {
    EXPECT_EQ(s.tasks.size(), static_cast<std::size_t>(kTasks));
    EXPECT_EQ(tasks_core::pending_count(s), 0u);
    for (int n = 1; n <= kTasks; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "%06d", n);
      const std::string href = list_a + "seed-" + calendar + "-" + name + ".ics";
      ASSERT_EQ(summary_of(s, href), "Seeded task " + std::to_string(n)) << href;
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Servers, PacedDownloadServerTest, ::testing::Values("baikal"),
                         [](const auto& info) { return info.param; });

}  // namespace
