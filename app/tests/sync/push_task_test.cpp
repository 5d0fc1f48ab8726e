// The debounced push after local changes: one push per burst, the status and events it leaves, and
// what it does without a connection.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "fake_caldav.hpp"
#include "session/connection.hpp"
#include "store/server_ops.hpp"
#include "sync/push.hpp"
#include "sync_fixture.hpp"

using namespace quorvel;
using namespace quorvel::test;
using tasks_core::Store;

namespace {

class PushTaskTest : public ::testing::Test {
 protected:
  explicit PushTaskTest(Timings timings = fast_timings()) : app(store_with_lists({work}), timings) {}

  void connect() {
    std::unique_lock write(app.state().client_lock);
    app.state().client = server.connection();
  }

  // A new local task followed by local_change, as a command does; answers its href.
  std::string add_and_announce(const std::string& summary) {
    std::string href;
    app.edit([&](Store& s) { href = add_local(s, work, summary); });
    local_change(app.app);
    return href;
  }

  std::size_t count(const std::string& event) { return app.events->named(event).size(); }

  std::size_t pending() {
    auto store = app.state().store.lock();
    return tasks_core::pending_count(*store);
  }

  FakeCalDav server;
  std::string work = FakeCalDav::kHome + std::string("work/");
  std::string work_calendar = server.add_calendar("work");
  TestApp app;
};

class PushBurstTest : public PushTaskTest {
 protected:
  static Timings long_push_delay() {
    Timings timings = fast_timings();
    timings.push_delay = std::chrono::milliseconds(500);
    return timings;
  }
  PushBurstTest() : PushTaskTest(long_push_delay()) {}
};

TEST_F(PushBurstTest, ABurstOfChangesLeavesInOnePush) {
  connect();
  for (int i = 1; i <= 10; ++i) add_and_announce("Task " + std::to_string(i));

  ASSERT_TRUE(eventually([&] { return count("changes") == 1; }));
  ASSERT_TRUE(eventually([&] { return !app.state().push_scheduled.load(); }));

  std::size_t puts = 0;
  for (const auto& request : server.requests()) puts += request.method == "PUT" ? 1 : 0;
  EXPECT_EQ(puts, 10u);
  EXPECT_EQ(server.object_count(work), 10u);
  EXPECT_EQ(pending(), 0u);
  const auto statuses = app.events->named("sync-status");
  ASSERT_EQ(statuses.size(), 11u);  // one per change, then the push's
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(statuses[i].payload["pending"], i + 1);
  EXPECT_EQ(statuses[10].payload["state"], "idle");
  EXPECT_EQ(statuses[10].payload["pending"], 0);
  EXPECT_EQ(count("notices"), 0u);
  EXPECT_EQ(count("changes"), 1u);
  EXPECT_EQ(app.events->named("changes")[0].payload["pending"], 0);
}

TEST_F(PushTaskTest, WithoutAConnectionTheChangesWait) {
  add_and_announce("Offline");
  ASSERT_TRUE(eventually([&] { return !app.state().push_scheduled.load(); }));
  ASSERT_TRUE(app.writer->wait_for_writes(1));  // the cache save still happens

  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(count("changes"), 0u);
  EXPECT_EQ(count("sync-status"), 1u);  // only local_change's
  EXPECT_EQ(pending(), 1u);
}

TEST_F(PushTaskTest, AnUnreachableServerGivesOfflineAndChangesNothing) {
  connect();
  server.set_override([](const ServedRequest&) -> std::optional<ScriptedReply> {
    return ScriptedReply::with(ScriptedReply::Action::Close);
  });
  add_and_announce("Offline");

  ASSERT_TRUE(eventually([&] { return count("changes") == 1; }));
  const auto status = app.events->named("sync-status").back().payload;
  EXPECT_EQ(status["state"], "offline");
  EXPECT_EQ(status["message"].get<std::string>().rfind("Can't reach the server (", 0), 0u);
  EXPECT_EQ(status["pending"], 1);
  EXPECT_EQ(count("notices"), 0u);
  EXPECT_EQ(pending(), 1u);
}

TEST_F(PushTaskTest, ARefusedChangeIsAnnouncedAsANotice) {
  connect();
  server.set_override([](const ServedRequest& request) -> std::optional<ScriptedReply> {
    if (request.method == "PUT") return ScriptedReply::answer(403);
    return std::nullopt;
  });
  add_and_announce("Refused");

  ASSERT_TRUE(eventually([&] { return count("changes") == 1; }));
  ASSERT_EQ(count("notices"), 1u);
  EXPECT_EQ(app.events->named("notices")[0].payload,
            nlohmann::ordered_json::array(
                {"\u201CRefused\u201D could not be saved: The server returned an error (403): Forbidden"}));
  EXPECT_EQ(app.events->named("sync-status").back().payload["state"], "idle");
  EXPECT_EQ(pending(), 0u);
}

// A change made while the push waits for the synchronisation lock schedules a second push, which
// sends what is still pending after the first.
TEST_F(PushTaskTest, AChangeMadeWhileThePushWaitsSchedulesAnotherPush) {
  connect();
  {
    std::unique_lock busy(app.state().sync_lock);  // a run is under way
    add_and_announce("First");
    ASSERT_TRUE(eventually([&] { return !app.state().push_scheduled.load(); }));
    add_and_announce("Second");
    EXPECT_TRUE(app.state().push_scheduled.load());
  }
  ASSERT_TRUE(eventually([&] { return count("changes") == 2; }));
  ASSERT_TRUE(eventually([&] { return !app.state().push_scheduled.load(); }));
  EXPECT_EQ(server.object_count(work), 2u);
  EXPECT_EQ(pending(), 0u);
}

// A push that read the connection before a sign-in to another account replaced it sends the new
// account's changes to the new account's server, never with the old connection.
TEST_F(PushTaskTest, APushThatWaitedForTheLockUsesTheConnectionHeldThen) {
  connect();
  const auto old_connection = current_connection(app.state());
  const long before = old_connection.use_count();
  FakeCalDav other;
  const std::string other_work = other.add_calendar("work");
  {
    std::unique_lock busy(app.state().sync_lock);  // a run is under way
    local_change(app.app);
    // The push has taken its reference to the connection and waits for the lock.
    ASSERT_TRUE(eventually([&] { return old_connection.use_count() > before; }));
    // Meanwhile another account is signed in (its store starts empty) and a task is added to it.
    auto store = app.state().store.lock();
    tasks_core::Account bob = *store->account;
    bob.username = "bob";
    tasks_core::set_account(*store, bob);
    store->lists = store_with_lists({work}).lists;
    store_client(app.state(), other.connection());
    (void)add_local(*store, work, "Bob's task");
  }
  ASSERT_TRUE(eventually([&] { return count("changes") == 1; }));

  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(other.object_count(other_work), 1u);
  EXPECT_EQ(pending(), 0u);
}

}  // namespace
