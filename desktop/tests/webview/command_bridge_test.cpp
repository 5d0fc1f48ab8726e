// The bridge's calls through the real command dispatcher: answers on the call and from tasks reach the page's reply once, on the main thread; names the dispatcher does not know are refused through the same way.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "bridge/command_bridge.hpp"
#include "bridge/pending_calls.hpp"
#include "commands/command_fixture.hpp"

namespace quorvel::test {
namespace {

// The main thread's queue, run by the test's thread when it waits.
class MainQueue {
 public:
  PostToMain post() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(task));
      changed_.notify_all();
      return true;
    };
  }
  // Runs queued tasks until `done` holds; false after a minute, a bound for a hang (the answers
  // come from the dispatcher's worker threads, which a busy machine may run late).
  bool run_until(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      std::unique_lock lock(mutex_);
      if (!changed_.wait_until(lock, give_up, [&] { return !queue_.empty(); })) return false;
      auto task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      task();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
};

class CommandBridge : public ::testing::Test {
 protected:
  // Calls the command through the handler as the bridge would for a page of `window`, and waits on
  // the main queue for the page's reply.
  std::optional<CommandReply> call(const std::string& name, const std::string& arguments,
                                   const std::string& window = "main") {
    std::optional<CommandReply> reply;
    std::thread::id answered_on;
    const std::uint64_t id = pending_->add([&](const CommandReply& answer) {
      reply = answer;
      answered_on = std::this_thread::get_id();
    });
    handler_(CommandCall{name, arguments, window, answer_route(main_.post(), pending_, id, name)});
    EXPECT_TRUE(main_.run_until([&] { return reply.has_value(); })) << name << " was not answered";
    EXPECT_EQ(answered_on, std::this_thread::get_id());
    return reply;
  }

  ShellFixture shell_;
  MainQueue main_;
  std::shared_ptr<PendingCalls> pending_ = std::make_shared<PendingCalls>();
  CommandHandler handler_ = dispatcher_handler(shell_.app);
};

TEST_F(CommandBridge, AnswersAsTheDispatcherDoesAndRefusesWhatItDoesNotKnow) {
  EXPECT_EQ(call("get_snapshot", "{}"),
            (CommandReply{false, "Command get_snapshot cannot run: the application state is not available"}));

  shell_.register_state();
  const auto snapshot = call("get_snapshot", "{}");
  ASSERT_TRUE(snapshot && snapshot->ok) << snapshot->body;
  EXPECT_TRUE(nlohmann::json::parse(snapshot->body).contains("revision"));

  // On the call, as a task on a worker, failing on an argument, failing in the body: the page gets
  // exactly what the dispatcher answers.
  const struct {
    const char* name;
    const char* arguments;
  } cases[] = {
      {"get_status", "{}"},
      {"task_history", R"({"id":"nothing"})"},
      {"update_task", R"({"id":"nothing","patch":{"summary":"x"}})"},
      {"create_list", R"({"name":"Errands"})"},
      {"get_snapshot", R"({"extra":1)"},
  };
  for (const auto& c : cases) {
    const auto direct = call_command(shell_.app, c.name, c.arguments);
    ASSERT_TRUE(direct.has_value()) << c.name;
    EXPECT_EQ(call(c.name, c.arguments), (CommandReply{direct->ok, direct->body})) << c.name;
  }

  // The calling window's label reaches the command.
  EXPECT_FALSE(shell_.state().quick_add_ready.load());
  EXPECT_EQ(call("window_ready", "{}", "quick-add"), (CommandReply{true, "null"}));
  EXPECT_TRUE(shell_.state().quick_add_ready.load());

  EXPECT_EQ(call("pair_start", "{}"), (CommandReply{false, "Command pair_start not found"}));
}

}  // namespace
}  // namespace quorvel::test
