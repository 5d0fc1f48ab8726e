// The bridge rows, answered from what the bridge keeps before any application state, their
// refusals, and the updater's and the restart's rows reaching what the bridge was given.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "argument_cases.hpp"
#include "command_fixture.hpp"
#include "commands/bridge_host.hpp"
#include "commands/call_arguments.hpp"

namespace quorvel::test {
namespace {

// Records what the rows ask of the bridge.
class FakeBridgeHost final : public BridgeHost {
 public:
  // A fixed version, so app:version can be checked to answer the JSON string "1.0.0".
  std::string version() const override { return "1.0.0"; }
  // Ids count up from 1, one per call, and each is kept as "window event" so a test can see which
  // window subscribed.
  std::uint64_t listen(std::string_view window, std::string_view event) override {
    subscriptions.emplace(++last_id, std::string(window) + " " + std::string(event));
    return last_id;
  }
  // Each end is kept as "window id", in call order.
  void unlisten(std::string_view window, std::uint64_t id) override {
    ended.push_back(std::string(window) + " " + std::to_string(id));
  }
  // The name "refused" fails with the bridge's own limit text, to check that a host's error
  // reaches the caller unchanged. Otherwise a given text is stored, a missing one erases the
  // draft, and the result tells which of the two happened.
  tasks_core::Result<bool> keep_draft(std::string_view window, const std::string& name,
                                      const std::optional<std::string>& text) override {
    if (name == "refused") return tasks_core::CoreError::invalid("draft:keep keeps at most 16 drafts for a window");
    if (text) {
      drafts[std::string(window)][name] = *text;
    } else {
      drafts[std::string(window)].erase(name);
    }
    return text.has_value();
  }
  // operator[] adds an empty map for a window that was never written, so such a window reads as
  // {}.
  TextsByName read_drafts(std::string_view window) override { return drafts[std::string(window)]; }
  void show_theme(std::string_view window, bool dark) override {
    themes.push_back(std::string(window) + (dark ? " dark" : " light"));
  }
  // With no updater, the updater rows have nothing to reach and must refuse.
  Updater* updater() const override { return nullptr; }
  // Null until a test points it at a plan, which the restart row then reaches.
  RestartPlan* restart_plan() const override { return plan; }

  std::uint64_t last_id = 0;
  std::map<std::uint64_t, std::string> subscriptions;
  std::vector<std::string> ended;
  std::map<std::string, TextsByName> drafts;
  std::vector<std::string> themes;
  RestartPlan* plan = nullptr;
};

class BridgeCommands : public ::testing::Test {
 protected:
  // Dispatches the call as it came through the bridge (or through none), and waits for its answer.
  CommandReply call(const ShellApp& app, const std::string& name, const std::string& arguments,
                    const std::string& window = "main", bool through_bridge = true) {
    Answers answers;
    // The host goes in only when the call is meant to have come through a bridge; nullptr stands
    // for a call that came through none.
    CommandCall call{name, arguments, window, answers.responder(name), through_bridge ? host_ : nullptr};
    EXPECT_TRUE(dispatch_command(app, call)) << name;
    // Resetting the call drops this function's copy of its responder. A call left unanswered then
    // yields an error reply instead of the wait below timing out.
    call = {};
    EXPECT_TRUE(answers.wait_for(1)) << name;
    // An empty reply when none arrived, so a failed wait shows as a mismatch instead of reading an
    // empty list.
    return answers.replies().empty() ? CommandReply{} : answers.replies().front();
  }

  // One host per test, shared by every call, so its records add up across calls.
  std::shared_ptr<FakeBridgeHost> host_ = std::make_shared<FakeBridgeHost>();
};

TEST_F(BridgeCommands, AnswerFromTheBridgeForTheCallingWindowBeforeAnyState) {
  ShellFixture shell;  // no state registered
  EXPECT_EQ(call(shell.app, "app:version", "{}"), (CommandReply{true, R"("1.0.0")"}));
  // Listen is given the calling window, either the default "main" or the one passed. The ids
  // answered are the ones the host returned.
  EXPECT_EQ(call(shell.app, "event:listen", R"({"event":"changes"})", "quick-add"), (CommandReply{true, "1"}));
  EXPECT_EQ(call(shell.app, "event:listen", R"({"event":"updater:download"})"), (CommandReply{true, "2"}));
  EXPECT_EQ(host_->subscriptions,
            (std::map<std::uint64_t, std::string>{{1, "quick-add changes"}, {2, "main updater:download"}}));
  EXPECT_EQ(call(shell.app, "event:unlisten", R"({"id":2})"), (CommandReply{true, "null"}));
  EXPECT_EQ(host_->ended, std::vector<std::string>{"main 2"});

  EXPECT_EQ(call(shell.app, "draft:keep", R"({"name":"title:t1","text":"Buy \"mi"})"), (CommandReply{true, "null"}));
  EXPECT_EQ(call(shell.app, "draft:keep", R"({"name":"line","text":"Call"})", "quick-add"),
            (CommandReply{true, "null"}));
  // The text holds an escaped quote and comes back escaped the same way, so it survives the JSON
  // round trip. The main window reads only its own draft, not quick-add's.
  EXPECT_EQ(call(shell.app, "draft:read", "{}"), (CommandReply{true, R"({"title:t1":"Buy \"mi"})"}));
  // A text left out, as a null one, ends the draft.
  EXPECT_EQ(call(shell.app, "draft:keep", R"({"name":"line"})", "quick-add"), (CommandReply{true, "null"}));
  EXPECT_EQ(call(shell.app, "draft:read", "{}", "quick-add"), (CommandReply{true, "{}"}));

  EXPECT_EQ(call(shell.app, "window:theme", R"({"dark":true})", "quick-add"), (CommandReply{true, "null"}));
  EXPECT_EQ(host_->themes, std::vector<std::string>{"quick-add dark"});
}

TEST_F(BridgeCommands, RefuseWhatTheyCannotReadOrTheBridgeRefuses) {
  ShellFixture shell;
  const struct {
    const char* name;
    const char* arguments;
    std::string error;
  } cases[] = {
      {"event:listen", "{}", missing_key_message("event:listen", "event")},
      {"event:listen", R"({"event":"no such event"})", "event:listen needs a valid event name"},
      {"event:listen", R"({"event":""})", "event:listen needs a valid event name"},
      {"event:unlisten", "{}", missing_key_message("event:unlisten", "id")},
      {"event:unlisten", R"({"id":0})", "event:unlisten needs a subscription id"},
      {"window:theme", "{}", missing_key_message("window:theme", "dark")},
      {"draft:keep", R"({"text":"a"})", missing_key_message("draft:keep", "name")},
      {"draft:keep", R"({"name":"refused","text":"a"})", "draft:keep keeps at most 16 drafts for a window"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(shell.app, c.name, c.arguments), (CommandReply{false, c.error})) << c.name << " " << c.arguments;
  }
  // Left out, of the wrong JSON type or given twice, in the words of the table's readers.
  const auto refused = refused_calls(true);
  // A floor on the count catches a bridge table or generator that yields only a few cases.
  EXPECT_GT(refused.size(), 10u);
  for (const RefusedCall& c : refused) {
    EXPECT_EQ(call(shell.app, c.command, c.arguments), (CommandReply{false, c.answer})) << c.arguments;
  }
  // A call that came through no bridge has nothing to answer from.
  EXPECT_EQ(call(shell.app, "draft:read", "{}", "main", false),
            (CommandReply{false, "draft:read is not available here"}));
  // No refused call reached the host: nothing was subscribed, and the "refused" draft stored
  // nothing.
  EXPECT_TRUE(host_->subscriptions.empty());
  EXPECT_TRUE(host_->drafts.empty());
}

TEST_F(BridgeCommands, WithoutAnUpdaterItsRowsFailAndTheRestartEndsTheProgramWithZero) {
  CommandFixture t;
  // Without an updater, all four rows give the same refusal whether or not the call came through a
  // bridge, and no event goes out.
  for (const char* name : {"updater:check", "updater:download", "updater:install", "process:restart"}) {
    EXPECT_EQ(call(t.app, name, "{}"), (CommandReply{false, "Updates are not available"})) << name;
    EXPECT_EQ(call(t.app, name, "{}", "main", false), (CommandReply{false, "Updates are not available"})) << name;
  }
  EXPECT_TRUE(t.events().empty());
  // Once the host has a plan, the restart row answers null, marks the plan requested and ends the
  // program with code 0 through the fixture's fake.
  RestartPlan plan("/nonexistent/quorvel");
  host_->plan = &plan;
  EXPECT_EQ(call(t.app, "process:restart", "{}"), (CommandReply{true, "null"}));
  EXPECT_TRUE(plan.requested());
  EXPECT_EQ(t.fake->exit_code(), 0);
}

}  // namespace
}  // namespace quorvel::test
