/*
 * Checks dispatch_command and run_command. The tests cover which names the dispatcher takes, the
 * errors it answers before the state is registered, and the error it answers when a body throws.
 * They also check that task rows answer exactly once, from a worker thread, even after the runtime
 * has stopped.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "command_fixture.hpp"
#include "commands/call_arguments.hpp"

using namespace quorvel;
using namespace quorvel::test;

// Each refused call must keep its name, arguments and unanswered responder, so the shell can still
// answer it. The running count shows that the only answer recorded is the shell's own.
// "Get_Snapshot" shows that names are matched with case.
TEST(DispatcherTest, ANameOutsideTheTableIsLeftToTheShellUntouched) {
  CommandFixture t;
  Answers answers;
  std::size_t refused = 0;
  for (const char* name :
       {"pair_start", "list_devices", "unlink_device", "login_start", "login_poll", "Get_Snapshot"}) {
    CommandCall call{name, R"({"a":1})", "main", answers.responder(name)};
    EXPECT_FALSE(dispatch_command(t.app, call));
    EXPECT_EQ(call.name, name);
    EXPECT_EQ(call.arguments, R"({"a":1})");
    EXPECT_FALSE(call.responder.answered());
    EXPECT_EQ(answers.replies().size(), refused);
    call.responder.answer_error("not found");  // the shell's own refusal
    ++refused;
  }
  EXPECT_EQ(answers.replies().size(), 6u);
  EXPECT_TRUE(t.events().empty());
}

// ShellFixture registers no state. The replies are counted right after the loop, with no waiting,
// so these errors are answered inside dispatch_command, in dispatch order.
TEST(DispatcherTest, BeforeTheStateIsRegisteredEveryCommandButTheBridgesAnswersAnErrorNamingIt) {
  ShellFixture t;
  Answers answers;
  std::vector<std::string_view> names;
  for (const auto& row : command_table()) {
    if (row.runs == Runs::Bridge) continue;  // answered from the bridge (bridge_commands_test)
    CommandCall call{std::string(row.name), "{}", "main", answers.responder()};
    EXPECT_TRUE(dispatch_command(t.app, call));
    names.push_back(row.name);
  }
  const auto replies = answers.replies();
  ASSERT_EQ(replies.size(), names.size());
  for (std::size_t i = 0; i < replies.size(); ++i) {
    EXPECT_EQ(replies[i], (CommandReply{false, missing_state_message(names[i])}));
  }
}

// A fresh store starts at revision 1, signed out, with nothing pending.
TEST(DispatcherTest, AFreshStoreAnswersItsSnapshotAndStatus) {
  CommandFixture t;
  EXPECT_EQ(
      t.call("get_snapshot"),
      (CommandReply{
          true, R"({"revision":1,"account":null,"lists":[],"tasks":[],"lastSync":null,"pending":0,"conflicts":[]})"}));
  EXPECT_EQ(t.call("get_status"),
            (CommandReply{true, R"({"state":"signed-out","message":null,"lastSync":null,"pending":0})"}));
}

TEST(DispatcherTest, ATaskRowAnswersOnAWorkerAfterTheDispatcherReturned) {
  CommandFixture t;
  std::mutex mutex;
  std::condition_variable changed;
  bool returned = false;
  std::optional<bool> returned_when_answered;
  std::thread::id answered_on;

  CommandCall call{"sync_now", "{}", "main", Responder("sync_now", [&](CommandReply) {
                     std::unique_lock lock(mutex);
                     // Answered inside dispatch_command this would wait in vain and record false.
                     changed.wait_for(lock, std::chrono::seconds(2), [&] { return returned; });
                     returned_when_answered = returned;
                     answered_on = std::this_thread::get_id();
                     changed.notify_all();
                   })};
  // The flag is set only after dispatch returns. The wait then allows up to 10 seconds for the
  // responder to record what it saw.
  ASSERT_TRUE(dispatch_command(t.app, call));
  {
    std::unique_lock lock(mutex);
    returned = true;
    changed.notify_all();
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return returned_when_answered.has_value(); }));
  }
  EXPECT_TRUE(*returned_when_answered);
  // The reply came from a different thread from the one that dispatched.
  EXPECT_NE(answered_on, std::this_thread::get_id());
}

// Twenty calls are dispatched without waiting, so they overlap on the runtime.
TEST(DispatcherTest, TwentyOverlappingTaskCallsAreEachAnsweredOnce) {
  CommandFixture t;
  Answers answers;
  for (int i = 0; i < 20; ++i) {
    CommandCall call{"sync_now", "{}", "main", answers.responder("sync_now")};
    ASSERT_TRUE(dispatch_command(t.app, call));
  }
  ASSERT_TRUE(answers.wait_for(20));
  // The runtime is stopped before the count is taken. Exactly 20 replies then means no call was
  // answered twice.
  t.runtime.shutdown();
  const auto replies = answers.replies();
  ASSERT_EQ(replies.size(), 20u);
  // The revision is read back rather than assumed. Since nobody is signed in, each reply carries
  // the "Not signed in" error and an empty change set whose from and to are both this revision.
  const auto revision = nlohmann::json::parse(t.call("get_snapshot")->body)["revision"].dump();
  for (const auto& reply : replies) {
    EXPECT_EQ(reply, (CommandReply{true, R"({"changes":{"from":)" + revision + R"(,"to":)" + revision +
                                             R"(,"tasks":[],"removed":[],"lists":[],"conflicts":[],"account":null,)"
                                             R"("lastSync":null,"pending":0},"notices":[],"error":"Not signed in"})"}));
  }
}

// run_command is called directly with a row made here. Its responder is left empty because the
// reply is returned.
TEST(DispatcherTest, ABodyThatThrowsAnswersAnErrorNamingTheCommand) {
  CommandFixture t;
  const App app = *t.app.app();
  const CommandRow row = command_row(
      "boom", Runs::Call, Callers::Main,
      +[](const CommandContext&, const std::string&) -> Answer<NoAnswer> { throw std::runtime_error("kaboom"); },
      arg::text("id"));
  const CommandCall call{"boom", R"({"id":"x"})", "main", {}};
  // The thrown text is wrapped with the command's name.
  EXPECT_EQ(run_command(row, t.app, app, call), (CommandReply{false, "Command boom failed: kaboom"}));
  const CommandCall missing{"boom", "{}", "main", {}};
  // A missing required argument is refused before the body runs, so nothing is thrown here.
  EXPECT_EQ(run_command(row, t.app, app, missing),
            (CommandReply{false, R"(Command boom is missing the required argument "id")"}));
}

// The runtime is stopped before dispatch, so the queued task never runs.
TEST(DispatcherTest, ATaskThatNeverRunsStillAnswersItsCall) {
  ShellFixture t;
  Answers answers;
  {
    Runtime stopped(1, 1);
    ShellApp app(t.fake->port(), stopped, t.keyring);
    ASSERT_TRUE(app.manage_state(make_app_state(t.data_dir(), {}, {}, SteadyClock::now())).ok());
    stopped.shutdown();
    CommandCall call{"sync_now", "{}", "main", answers.responder("sync_now")};
    ASSERT_TRUE(dispatch_command(app, call));
  }
  // The app and its runtime are destroyed when the block ends. The call is still answered, with an
  // error saying it ended without an answer.
  ASSERT_TRUE(answers.wait_for(1));
  EXPECT_EQ(answers.replies(), (std::vector<CommandReply>{{false, "Command sync_now ended without an answer"}}));
}
