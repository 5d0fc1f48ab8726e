// The pages' calls through the program's own command dispatcher, with its events sent back through the bridge.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge_event_sink.hpp"
#include "bridge/command_bridge.hpp"
#include "bridge/page_json.hpp"
#include "commands/command_fixture.hpp"
#include "commands/view_commands.hpp"
#include "web_harness.hpp"

namespace quorvel::test {
namespace {

// The only list in the store, and the listId of every task created here.
constexpr const char* kList = "/dav.php/calendars/alice/work/";

class ProgramCommands : public WebHarness {
 protected:
  // Order matters: the fake's variables are set before the ShellApp is built, the event port is
  // swapped before the app takes it, and the list is managed last.
  void SetUp() override {
    WebHarness::SetUp();
    fake_->set_variable("XDG_DATA_HOME", (home_ / "data").string());
    fake_->set_variable("HOME", home_.path().string());
    fake_->add_window("main");
    ShellPort port = fake_->port();
    // Events the dispatcher sends go through the harness's bridge, which is how the pages receive
    // "changes".
    port.events = std::make_shared<BridgeEventSink>(*bridge_);
    app_.emplace(port, runtime_, std::make_shared<tasks_core::MemoryCredentialStore>());
    // From here the pages' invoke reaches the real dispatcher rather than the scripted fake.
    use_commands(dispatcher_handler(*app_));

    tasks_core::Store store;
    tasks_core::TaskList list;
    list.id = kList;
    list.name = "Work";
    store.lists = {list};
    // Lies under the XDG_DATA_HOME set above, so the cache file stays inside the temporary home.
    const auto data_dir = home_ / "data" / "app.quorvel.desktop";
    store.path = data_dir / "tasks-cache.json";
    // A failed state stops the test here, before any view is opened.
    ASSERT_TRUE(app_->manage_state(make_app_state(data_dir, std::move(store), {}, SteadyClock::now())).ok());
  }
  // Stops the runtime, then closes the main window, then tears down the harness.
  void TearDown() override {
    runtime_.shutdown();
    fake_->close_main();
    WebHarness::TearDown();
  }

  tasks_core::TempFolder home_;
  std::shared_ptr<FakeShell> fake_ = FakeShell::make();
  Runtime runtime_{2, 1};
  // Optional because the app can only be built in SetUp; declared last, it is destroyed before
  // runtime_ and fake_.
  std::optional<ShellApp> app_;
};

// Turns a promise into {"ok": value} on resolve or {"error": reason} on reject; a reject with
// "Command pair_start not found" gives {"error":"Command pair_start not found"}.
nlohmann::json outcome_of(WebKitWebView* view, const std::string& promise) {
  return nlohmann::json::parse(
      script_value(view, "return await (" + promise + ").then((ok) => ({ok}), (error) => ({error}));"));
}

TEST_F(ProgramCommands, PagesGetTheDispatchersAnswersAndItsEvents) {
  WebKitWebView* main = open_view("main");
  WebKitWebView* quick_add = open_view("quick-add");

  const nlohmann::json snapshot = outcome_of(main, "window.__QUORVEL__.invoke('get_snapshot', {})");
  ASSERT_TRUE(snapshot.contains("ok")) << snapshot;
  // The snapshot holds the one list made in SetUp.
  EXPECT_EQ(snapshot["ok"]["lists"][0]["name"], "Work");

  // A task made from the quick-add window: its answer comes from a worker, and the dispatcher,
  // knowing the call came from there, sends the changes to the main window too.
  script_value(main, R"(
      window.changes = [];
      window.addEventListener('quorvel-event', (e) => { if (e.detail.event === 'changes') changes.push(e.detail.payload); });
      await window.__QUORVEL__.listen('changes');)");
  const nlohmann::json created =
      outcome_of(quick_add, std::string("window.__QUORVEL__.invoke('create_task', {listId: '") + kList +
                                "', task: {summary: 'Milk'}})");
  ASSERT_TRUE(created.contains("ok")) << created;
  EXPECT_EQ(created["ok"]["task"]["summary"], "Milk");
  // The event arrives asynchronously, so the main window is polled until it has recorded one.
  ASSERT_TRUE(run_until([&] { return script_value(main, "return changes.length > 0;") == "true"; }));
  const nlohmann::json told = nlohmann::json::parse(script_value(main, "return changes.at(-1);"));
  EXPECT_EQ(told["tasks"][0]["summary"], "Milk");
  // The event's "to" must equal the revision create_task returned.
  EXPECT_EQ(told["to"], created["ok"]["revision"]);

  // A failing command rejects with the dispatcher's exact text.
  const auto direct = call_command(*app_, "update_task", R"({"id":"nothing","patch":{"summary":"x"}})");
  ASSERT_TRUE(direct && !direct->ok);
  EXPECT_EQ(outcome_of(main, "window.__QUORVEL__.invoke('update_task', {id: 'nothing', patch: {summary: 'x'}})"),
            nlohmann::json({{"error", direct->body}}));
  // A name the dispatcher does not know rejects with its not-found text.
  EXPECT_EQ(outcome_of(quick_add, "window.__QUORVEL__.invoke('pair_start', {})"),
            nlohmann::json({{"error", "Command pair_start not found"}}));
}

// The whole snapshot read through the app scheme, as the pages do at start and after a gap: the
// text get_snapshot answers, written in ASCII (a title outside it escaped), served as JSON that is
// never cached, and only to a GET. The quick-add box reads the same without the tasks.
TEST_F(ProgramCommands, ThePagesReadTheWholeSnapshotFromTheAppScheme) {
  // The callback holds a copy of the ShellApp and asks it for the App on each read, giving nullopt
  // when there is none.
  session_->serve_snapshot([app = *app_]() -> std::optional<std::string> {
    std::optional<App> handle = app.app();
    if (!handle) return std::nullopt;
    return commands::snapshot_text(handle->state());
  });
  session_->serve_lists([app = *app_]() -> std::optional<std::string> {
    std::optional<App> handle = app.app();
    if (!handle) return std::nullopt;
    return commands::snapshot_text_without_tasks(handle->state());
  });
  WebKitWebView* main = open_view("main");
  ASSERT_TRUE(
      call_command(*app_, "create_task", std::string(R"({"listId":")") + kList + R"(","task":{"summary":"Milk"}})")
          ->ok);
  // A summary outside ASCII makes the served text differ from the raw body unless it is escaped.
  ASSERT_TRUE(call_command(*app_, "create_task",
                           std::string(R"({"listId":")") + kList + R"(","task":{"summary":"Crème brûlée 🍮 für Jörg"}})")
                  ->ok);
  const auto answered = call_command(*app_, "get_snapshot", "{}");
  ASSERT_TRUE(answered && answered->ok);
  // The escaped form of the dispatcher's body is the exact text the scheme must serve.
  const std::optional<std::string> ascii = ascii_json(answered->body);
  ASSERT_TRUE(ascii);

  const nlohmann::json read = nlohmann::json::parse(script_value(main, R"(
      const response = await fetch('/data/snapshot.json');
      return {status: response.status, type: response.headers.get('content-type'),
              cache: response.headers.get('cache-control'), text: await response.text()};)"));
  EXPECT_EQ(read["status"], 200);
  EXPECT_EQ(read["type"], "application/json");
  EXPECT_EQ(read["cache"], "no-store");
  EXPECT_EQ(read["text"].get<std::string>(), *ascii);
  nlohmann::json without_tasks = nlohmann::json::parse(answered->body);
  // Checked non-empty first, so clearing the tasks makes a real difference to compare against.
  ASSERT_FALSE(without_tasks["tasks"].empty());
  without_tasks["tasks"] = nlohmann::json::array();
  EXPECT_EQ(nlohmann::json::parse(script_value(main, "return await (await fetch('/data/lists.json')).json();")),
            without_tasks);

  // Only GET is served; a POST to the same path is rejected.
  EXPECT_EQ(script_value(main, R"(
      return await fetch('/data/snapshot.json', {method: 'POST', body: '{}'}).then(() => 'read', () => 'refused');)"),
            "\"refused\"");
  // The pages' policy lets them fetch those paths and nothing else.
  EXPECT_EQ(script_value(main, "return await fetch('/index.html').then(() => 'read', () => 'refused');"),
            "\"refused\"");
}

// The first screen's part read through the app scheme at start: the asked tasks with their
// subtasks, the rest of the snapshot as it is whole; any other query, or method, is refused.
TEST_F(ProgramCommands, TheMainWindowReadsTheFirstScreensTasksFromTheAppScheme) {
  // Receives the ids parsed from the query and answers only those tasks with the rest of the
  // snapshot.
  session_->serve_first_part([app = *app_](const std::vector<std::string>& ids) -> std::optional<std::string> {
    std::optional<App> handle = app.app();
    if (!handle) return std::nullopt;
    return commands::snapshot_text_of_tasks(handle->state(), ids);
  });
  WebKitWebView* main = open_view("main");
  const auto create = [&](const std::string& task) {
    const auto answer =
        call_command(*app_, "create_task", std::string(R"({"listId":")") + kList + R"(","task":)" + task + "}");
    EXPECT_TRUE(answer && answer->ok);
    return nlohmann::json::parse(answer->body)["task"];
  };
  // Plan with a subtask Step and an unrelated Other: asking for Plan and the unknown id 'none'
  // must yield Plan and Step only.
  const nlohmann::json plan = create(R"({"summary":"Plan"})");
  create(R"({"summary":"Step","parentUid":")" + plan["uid"].get<std::string>() + R"("})");
  create(R"({"summary":"Other"})");
  const auto answered = call_command(*app_, "get_snapshot", "{}");
  ASSERT_TRUE(answered && answered->ok);

  const std::string id = plan["id"].get<std::string>();
  // The ids are URL-encoded one by one and joined with commas.
  const nlohmann::json read = nlohmann::json::parse(script_value(main,
                                                                 R"(
      const response = await fetch('/data/first.json?ids=' + [)" + nlohmann::json(id).dump() +
                                                                     R"(, 'none'].map(encodeURIComponent).join(','));
      return {status: response.status, cache: response.headers.get('cache-control'), part: await response.json()};)"));
  EXPECT_EQ(read["status"], 200);
  EXPECT_EQ(read["cache"], "no-store");
  nlohmann::json part = read["part"];
  std::set<std::string> summaries;
  for (const auto& task : part["tasks"]) summaries.insert(task["summary"].get<std::string>());
  EXPECT_EQ(summaries, (std::set<std::string>{"Plan", "Step"}));
  // With the tasks set to null on both sides, every other field must match the whole snapshot.
  part["tasks"] = nullptr;
  nlohmann::json whole = nlohmann::json::parse(answered->body);
  whole["tasks"] = nullptr;
  EXPECT_EQ(part, whole);

  // 201 ids and an id of 1025 characters, both of which must be refused.
  const std::string many = "Array.from({length: 201}, (_, i) => 't' + i).join(',')";
  const std::string long_id = "'x'.repeat(1025)";
  // Refused too: no query, an empty ids, an empty id between commas, an encoded NUL or newline, an
  // extra parameter and a parameter other than ids.
  for (const std::string& query :
       {std::string("''"), std::string("'?ids='"), std::string("'?ids=a,,b'"), std::string("'?ids=a%00b'"),
        std::string("'?ids=a%0Ab'"), std::string("'?ids=a&x=1'"), std::string("'?x=1'"), "'?ids=' + " + many,
        "'?ids=' + " + long_id}) {
    // Each must reject the fetch itself; a response with a failing status gives 'failed' and does
    // not pass.
    EXPECT_EQ(script_value(main, "return await fetch('/data/first.json' + " + query +
                                     ").then((r) => r.ok ? 'read' : 'failed', () => 'refused');"),
              "\"refused\"")
        << query;
  }
  EXPECT_EQ(script_value(main, R"(
      return await fetch('/data/first.json?ids=a', {method: 'POST', body: '{}'}).then(() => 'read', () => 'refused');)"),
            "\"refused\"");
}

}  // namespace
}  // namespace quorvel::test
