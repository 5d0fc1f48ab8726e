// Calls from the pages through the bridge: the dispatcher gets the program's commands with the calling window's label, answers come back once, anything else is refused with a text.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include <nlohmann/json.hpp>

#include "web_harness.hpp"

namespace quorvel::test {
namespace {

using BridgeCalls = WebHarness;

// The settled outcome of a promise: {"ok": value} or {"error": reason, "type": typeof reason}.
nlohmann::json outcome_of(WebKitWebView* view, const std::string& promise) {
  return nlohmann::json::parse(script_value(
      view, "return await (" + promise + ").then((ok) => ({ok}), (error) => ({error, type: typeof error}));"));
}

nlohmann::json json(std::string_view text) { return nlohmann::json::parse(text); }

TEST_F(BridgeCalls, CommandsReachTheDispatcherWithTheWindowsLabelAndTheirAnswersComeBack) {
  commands_.answer("get_snapshot", {true, R"({"revision":7,"account":null,"lists":[],"tasks":[]})"});
  WebKitWebView* main = open_view("main");
  EXPECT_EQ(outcome_of(main, "window.__QUORVEL__.invoke('get_snapshot', {})"),
            json(R"({"ok":{"revision":7,"account":null,"lists":[],"tasks":[]}})"));

  commands_.answer("create_task", {true, R"({"task":{"summary":"Milk"},"revision":8,"advancedTo":null})"});
  WebKitWebView* quick_add = open_view("quick-add");
  EXPECT_EQ(outcome_of(quick_add,
                       "window.__QUORVEL__.invoke('create_task', {listId: 'l1', task: {summary: 'Milk', due: "
                       "undefined, priority: null}})"),
            json(R"({"ok":{"task":{"summary":"Milk"},"revision":8,"advancedTo":null}})"));
  const auto created = commands_.calls_of("create_task");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].window, "quick-add");
  // A key left out stays out; a null stays null.
  EXPECT_EQ(created[0].arguments, R"({"listId":"l1","task":{"summary":"Milk","priority":null}})");
  EXPECT_EQ(commands_.calls_of("get_snapshot").at(0).window, "main");
}

TEST_F(BridgeCalls, ALargeAnswerResolvesWholeAndEqual) {
  nlohmann::ordered_json snapshot = {
      {"revision", 3}, {"account", nullptr}, {"tasks", nlohmann::ordered_json::array()}, {"pending", 0}};
  for (int n = 0; n < 8000; ++n) {
    snapshot["tasks"].push_back(
        {{"id", std::to_string(n)}, {"summary", "T\u00e2che \"" + std::to_string(n) + "\" ]},[ \\ \U0001F600"}});
  }
  commands_.answer("get_snapshot", {true, snapshot.dump()});
  commands_.answer("get_status", {true, R"({"state":"idle"})"});
  WebKitWebView* main = open_view("main");
  // Two at once and a small answer between them: each call gets its own answer.
  const nlohmann::json both = json(script_value(main, R"(
      const bridge = window.__QUORVEL__;
      const [first, status, second] = await Promise.all([
        bridge.invoke('get_snapshot', {}), bridge.invoke('get_status', {}), bridge.invoke('get_snapshot', {})]);
      return {first, status, second};)"));
  EXPECT_TRUE(both["first"] == json(snapshot.dump())) << "the answer, whole and equal";
  EXPECT_TRUE(both["second"] == both["first"]);
  EXPECT_EQ(both["status"], json(R"({"state":"idle"})"));
  // On the channel itself every answer is its JSON text.
  EXPECT_EQ(script_value(main, "const key = '" + bridge_->key_of("main") + "';" + R"(
      const post = (name) => window.webkit.messageHandlers.quorvel.postMessage([name, '{}', key]);
      return [typeof await post('get_snapshot'), typeof await post('get_status')];)"),
            R"(["string","string"])");
}

TEST_F(BridgeCalls, AFailingCommandRejectsWithItsExactText) {
  commands_.answer("update_task", {false, "A task needs a title"});
  WebKitWebView* view = open_view("main");
  EXPECT_EQ(outcome_of(view, "window.__QUORVEL__.invoke('update_task', {id: 'x', patch: {summary: ''}})"),
            json(R"({"error":"A task needs a title","type":"string"})"));
}

TEST_F(BridgeCalls, CallsOutsideTheCapabilityAreRefusedWithATextAndReachNothing) {
  WebKitWebView* view = open_view("main");
  EXPECT_EQ(outcome_of(view, "window.__QUORVEL__.invoke('pair_start', {})"),
            json(R"({"error":"Command pair_start not found","type":"string"})"));
  EXPECT_EQ(outcome_of(view, "window.__QUORVEL__.invoke('opener:open_url', {url: 'https://example.org'})"),
            json(R"({"error":"opener:open_url is not allowed","type":"string"})"));
  EXPECT_EQ(outcome_of(view, "window.webkit.messageHandlers.quorvel.postMessage(['get_snapshot', 7, '" +
                                 bridge_->key_of("main") + "']).then((r) => r, (e) => { throw e.message; })"),
            json(R"({"error":"A call must name a command and give its arguments as JSON text","type":"string"})"));
  // The page's own calls reach the dispatcher; the refused ones never do.
  for (const auto& call : commands_.calls()) {
    EXPECT_NE(call.name, "pair_start");
    EXPECT_NE(call.name, "opener:open_url");
  }
}

TEST_F(BridgeCalls, TheUpdaterAndTheRestartAreShellCallsAndADownloadHandsOnItsProgress) {
  commands_.answer("updater:check", {true, R"({"version":"1.2.0"})"});
  commands_.answer("updater:install", {false, "The update was not downloaded"});
  commands_.answer("process:restart", {true, "null"});
  WebKitWebView* main = open_view("main");
  EXPECT_EQ(outcome_of(main, "window.__QUORVEL__.updater.check()"), json(R"({"ok":{"version":"1.2.0"}})"));
  EXPECT_EQ(outcome_of(main, "window.__QUORVEL__.updater.install()"),
            json(R"({"error":"The update was not downloaded","type":"string"})"));
  // The restart resolves with nothing (an undefined value leaves "ok" out).
  EXPECT_EQ(outcome_of(main, "window.__QUORVEL__.restart()"), json("{}"));
  for (const char* name : {"updater:check", "updater:install", "process:restart"}) {
    ASSERT_EQ(commands_.calls_of(name).size(), 1u) << name;
    EXPECT_EQ(commands_.calls_of(name)[0].arguments, "{}");
  }

  commands_.hold("updater:download");
  script_value(main, R"(
      window.progress = [];
      window.downloaded = null;
      window.__QUORVEL__.updater.download((event) => progress.push(event))
          .then((ok) => { downloaded = {ok: ok === undefined}; }, (error) => { downloaded = {error}; });
      return null;)");
  std::vector<Responder> held;
  ASSERT_TRUE(run_until([&] {
    for (auto& route : commands_.take_held()) held.push_back(route);
    return held.size() == 1;
  }));
  bridge_->emit("updater:download", R"({"kind":"started","contentLength":null})", "main");
  bridge_->emit("updater:download", R"({"kind":"progress","chunkLength":512})", "main");
  bridge_->emit("updater:download", R"({"kind":"finished"})", "main");
  ASSERT_TRUE(run_until([&] { return script_value(main, "return progress.length;") == "3"; }));
  EXPECT_TRUE(held[0].answer({true, "null"}));
  ASSERT_TRUE(run_until([&] { return script_value(main, "return downloaded !== null;") == "true"; }));
  EXPECT_EQ(json(script_value(main, "return downloaded;")), json(R"({"ok":true})"));
  EXPECT_EQ(
      json(script_value(main, "return progress;")),
      json(R"([{"kind":"started","contentLength":null},{"kind":"progress","chunkLength":512},{"kind":"finished"}])"));
}

TEST_F(BridgeCalls, DraftsKeptByAPageComeBackToItsOwnWindowAfterItsPageLoadsAgain) {
  WebKitWebView* main = open_view("main");
  WebKitWebView* box = open_view("quick-add");
  EXPECT_EQ(outcome_of(main, "window.__QUORVEL__.drafts.keep('title:t1', 'Buy mi')"), json("{}"));
  EXPECT_EQ(outcome_of(box, "window.__QUORVEL__.drafts.keep('quick-add', 'Call the ba')"), json("{}"));
  webkit_web_view_reload(main);
  ASSERT_TRUE(wait_for_page(main));
  EXPECT_EQ(outcome_of(main, "window.__QUORVEL__.drafts.read()"), json(R"({"ok":{"title:t1":"Buy mi"}})"));
  EXPECT_EQ(outcome_of(box, "window.__QUORVEL__.drafts.read()"), json(R"({"ok":{"quick-add":"Call the ba"}})"));
  // Ended by the page, a draft is gone; a refusal comes back as a text.
  EXPECT_EQ(outcome_of(main, "window.__QUORVEL__.drafts.keep('title:t1', null)"), json("{}"));
  EXPECT_EQ(outcome_of(main, "window.__QUORVEL__.drafts.read()"), json(R"({"ok":{}})"));
  EXPECT_EQ(outcome_of(main, "window.__QUORVEL__.drafts.keep('', 'x')"),
            json(R"({"error":"draft:keep needs a name of 1 to 2048 bytes of text","type":"string"})"));
  EXPECT_EQ(outcome_of(main, "window.__QUORVEL__.theme('dark')"), json("{}"));
}

TEST_F(BridgeCalls, TheVersionQueryAnswersWhatTheProgramAndThePagesPackageSay) {
  WebKitWebView* view = open_view("main");
  const nlohmann::json version = outcome_of(view, "window.__QUORVEL__.version()")["ok"];
  EXPECT_EQ(version, "1.0.0");

  std::ifstream in(QUORVEL_UI_PACKAGE_JSON);
  EXPECT_EQ(nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}))["version"], version);
  std::string line;
  FILE* program = ::popen(QUORVEL_PROGRAM " -V", "r");
  ASSERT_NE(program, nullptr);
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, program)) line += buffer;
  EXPECT_EQ(::pclose(program), 0);
  EXPECT_EQ(line, "Quorvel " + version.get<std::string>() + "\n");
}

TEST_F(BridgeCalls, APageInAHiddenWindowStillSendsWindowReady) {
  WebKitWebView* view = open_view("quick-add");
  EXPECT_FALSE(gtk_widget_get_visible(window_of(view)));
  ASSERT_TRUE(run_until([&] { return !commands_.calls_of("window_ready").empty(); }));
  EXPECT_EQ(commands_.calls_of("window_ready").at(0).window, "quick-add");
}

TEST_F(BridgeCalls, AnswersFromOtherThreadsArriveOnceAndAnUnansweredCallIsRejected) {
  commands_.hold("sync_now");
  WebKitWebView* view = open_view("main");
  script_value(view, R"(
      window.settled = [];
      for (let i = 0; i < 3; i++) {
        window.__QUORVEL__.invoke('sync_now', {}).then((ok) => settled.push({i, ok}), (error) => settled.push({i, error}));
      })");
  std::vector<Responder> held;
  ASSERT_TRUE(run_until([&] {
    for (auto& route : commands_.take_held()) held.push_back(route);
    return held.size() == 3;
  }));
  std::thread worker([&] {
    EXPECT_TRUE(held[1].answer({true, R"({"error":null})"}));
    EXPECT_FALSE(held[1].answer({false, "a second answer"}));
    EXPECT_TRUE(held[0].answer({false, "offline"}));
  });
  worker.join();
  held.pop_back();  // the third call's route goes away unanswered
  ASSERT_TRUE(run_until([&] { return script_value(view, "return settled.length;") == "3"; }));
  EXPECT_EQ(
      json(script_value(view, "return settled.sort((a, b) => a.i - b.i);")),
      json(
          R"([{"i":0,"error":"offline"},{"i":1,"ok":{"error":null}},{"i":2,"error":"Command sync_now ended without an answer"}])"));
}

TEST_F(BridgeCalls, AnAnswerForAViewThatHasGoneIsDropped) {
  commands_.hold("get_events");
  WebKitWebView* view = open_view("main");
  script_value(view, "window.__QUORVEL__.invoke('get_events', {from: 'a', to: 'b'}); return null;");
  std::vector<Responder> held;
  ASSERT_TRUE(run_until([&] {
    for (auto& route : commands_.take_held()) held.push_back(route);
    return !held.empty();
  }));
  close_view(view);
  EXPECT_TRUE(held[0].answer({true, "{}"}));
  held.clear();
  // The posted answers find no view and do nothing; a new view of the label works as before.
  WebKitWebView* again = open_view("main");
  EXPECT_EQ(outcome_of(again, "window.__QUORVEL__.invoke('get_status', {})"), json(R"({"ok":null})"));
}

}  // namespace
}  // namespace quorvel::test
