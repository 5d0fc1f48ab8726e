// Where commands wait: a server that does not answer holds up only the work that needs it, never a command that needs no server.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "app_fixture.hpp"
#include "scripted_dav.hpp"
#include "store/server_ops.hpp"

namespace quorvel::test {
namespace {

// Holds every request until it is opened.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return open_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

TEST(CommandThreadsTest, CommandsThatNeedNoServerAnswerWhileAStalledServerHoldsTheSyncLockAndMoreWaitBehindIt) {
  ScriptedDavFixture t;
  Gate gate;
  t.answer_with([&gate](const ServedRequest&) {
    gate.wait();
    return ScriptedReply::answer(503);
  });
  // A request that would end by itself during the test could hide a wait: the client waits long.
  auto home = tasks_core::Url::parse(t.server.origin() + ScriptedDavFixture::kHome);
  tasks_core::HttpSettings settings;
  settings.total_timeout = std::chrono::minutes(10);
  auto client = tasks_core::build_http_client(*home, {"alice", "secret"}, false, settings);
  ASSERT_TRUE(client.ok());
  store_client(t.state(), std::make_shared<const Connection>(Connection{*client, *home}));
  const std::string list = std::string(ScriptedDavFixture::kHome) + "work/";
  t.with_store([&](tasks_core::Store& store) { tasks_core::add_list(store, list, "Work", std::nullopt); });

  // A synchronisation holds the lock, waiting for its first answer; more work that needs the lock
  // queues behind it: more than every thread of the runtime.
  Answers waiting;
  std::vector<CommandCall> calls;
  for (const char* name : {"sync_now", "sync_now", "sync_now", "delete_list", "delete_list", "sync_now"}) {
    const std::string arguments = std::string(name) == "delete_list" ? R"({"id":")" + list + R"("})" : "{}";
    CommandCall call{name, arguments, "main", waiting.responder(name)};
    ASSERT_TRUE(dispatch_command(t.app, call));
  }
  ASSERT_TRUE(eventually([&] { return t.server.request_count() > 0; }));
  ASSERT_FALSE(t.sync_lock_free());

  const auto created =
      t.call("create_task", nlohmann::json({{"listId", list}, {"task", {{"summary", "Buy milk"}}}}).dump());
  ASSERT_TRUE(created && created->ok) << (created ? created->body : "");
  const std::string id = nlohmann::json::parse(created->body)["task"]["id"];
  const auto updated =
      t.call("update_task", nlohmann::json({{"id", id}, {"patch", {{"summary", "Buy oat milk"}}}}).dump());
  EXPECT_TRUE(updated && updated->ok) << (updated ? updated->body : "");
  const auto snapshot = t.call("get_snapshot");
  ASSERT_TRUE(snapshot && snapshot->ok);
  EXPECT_NE(snapshot->body.find("Buy oat milk"), std::string::npos);
  // All that while the server had answered nothing.
  EXPECT_TRUE(waiting.replies().empty());

  gate.open();
  EXPECT_TRUE(waiting.wait_for(6));
}

}  // namespace
}  // namespace quorvel::test
