// Events from the program to the pages: only to subscribed windows of the target, once per emit, with the payload intact.
#include <gtest/gtest.h>
#include <malloc.h>

#include <nlohmann/json.hpp>

#include "bridge/bridge_event_sink.hpp"
#include "web_harness.hpp"

namespace quorvel::test {
namespace {

using Events = WebHarness;

// Makes the page keep every delivered event in window.received, and subscribes it to `events`.
void record_events(WebKitWebView* view, const std::vector<std::string>& events) {
  script_value(view, R"(
      window.received = [];
      window.addEventListener('quorvel-event', (e) => received.push([e.detail.event, e.detail.payload]));
      window.subscriptions = {};
      for (const name of )" +
                         nlohmann::json(events).dump() +
                         R"() subscriptions[name] = await window.__QUORVEL__.listen(name);)");
}

nlohmann::json received(WebKitWebView* view) { return nlohmann::json::parse(script_value(view, "return received;")); }

// Emits a "sync-status" marker to every window and waits until it arrived in each: whatever was
// emitted before it has arrived by then too.
void settle(Bridge& bridge, std::initializer_list<WebKitWebView*> views, int round) {
  bridge.emit("sync-status", std::to_string(round));
  for (WebKitWebView* view : views) {
    ASSERT_TRUE(run_until([&] {
      const auto events = received(view);
      return !events.empty() && events.back() == nlohmann::json::array({"sync-status", round});
    }));
  }
}

TEST_F(Events, AnEventForMainReachesOnlyMainAndOnlyWhileItIsSubscribed) {
  WebKitWebView* main = open_view("main");
  WebKitWebView* quick_add = open_view("quick-add");
  record_events(main, {"open-task", "sync-status"});
  record_events(quick_add, {"open-task", "sync-status"});
  // A second subscription of the same event still gets each emit once.
  script_value(main, "window.second = await window.__QUORVEL__.listen('open-task');");

  BridgeEventSink sink(*bridge_);
  ASSERT_TRUE(sink.emit_to(EventTarget::Main, "open-task", "task-1").ok());
  settle(*bridge_, {main, quick_add}, 1);
  EXPECT_EQ(received(main), nlohmann::json::parse(R"([["open-task","task-1"],["sync-status",1]])"));
  EXPECT_EQ(received(quick_add), nlohmann::json::parse(R"([["sync-status",1]])"));

  script_value(main, R"(
      for (const id of [subscriptions['open-task'], 1000000]) await window.__QUORVEL__.unlisten(id);
      received.length = 0;)");
  bridge_->emit("open-task", R"("task-2")", "main");
  settle(*bridge_, {main}, 2);
  EXPECT_EQ(received(main), nlohmann::json::parse(R"([["open-task","task-2"],["sync-status",2]])"))
      << "the second subscription still holds";

  script_value(main, "await window.__QUORVEL__.unlisten(second); received.length = 0;");
  bridge_->emit("open-task", R"("task-3")", "main");
  settle(*bridge_, {main}, 3);
  EXPECT_EQ(received(main), nlohmann::json::parse(R"([["sync-status",3]])"));
}

TEST_F(Events, APageThatReloadsHoldsNoSubscriptions) {
  WebKitWebView* main = open_view("main");
  record_events(main, {"snapshot"});
  webkit_web_view_reload(main);
  ASSERT_TRUE(wait_for_page(main));
  record_events(main, {"sync-status"});
  bridge_->emit("snapshot", "{}");
  settle(*bridge_, {main}, 1);
  EXPECT_EQ(received(main), nlohmann::json::parse(R"([["sync-status",1]])"));
}

TEST_F(Events, APayloadArrivesEqualWhateverItHolds) {
  WebKitWebView* main = open_view("main");
  record_events(main, {"snapshot", "sync-status"});
  const nlohmann::json payload = {
      {"summary", "</script><script>window.injected = true</script>"},
      {"quotes", "\"double\" 'single' `back`"},
      {"slashes", "C:\\path\\n \\u2028 \\\\"},
      {"separators", "line\u2028paragraph\u2029end"},
      {"text", "Gr\u00fc\u00dfe \U0001F600 ${injected} \n\t\r"},
  };
  bridge_->emit("snapshot", payload.dump());
  settle(*bridge_, {main}, 1);
  const auto events = received(main);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0][1], payload);
  EXPECT_EQ(script_value(main, "return window.injected === undefined;"), "true");
}

TEST_F(Events, ALargePayloadArrivesWholeAndInOrder) {
  WebKitWebView* main = open_view("main");
  record_events(main, {"changes", "sync-status"});
  nlohmann::ordered_json payload = {{"from", 8}, {"to", 9}, {"tasks", nlohmann::ordered_json::array()}, {"pending", 0}};
  for (int n = 0; n < 8000; ++n) {
    payload["tasks"].push_back(
        {{"id", std::to_string(n)}, {"summary", "T\u00e2che \"" + std::to_string(n) + "\" ]},[ \\"}});
  }
  bridge_->emit("changes", payload.dump());
  bridge_->emit("changes", R"({"from":9,"to":10,"tasks":[]})");
  settle(*bridge_, {main}, 1);
  const auto events = received(main);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_TRUE(events[0][1] == nlohmann::json::parse(payload.dump())) << "the payload, whole and equal";
  EXPECT_EQ(events[1], nlohmann::json::parse(R"(["changes",{"from":9,"to":10,"tasks":[]}])"));
  EXPECT_EQ(events[2], nlohmann::json::parse(R"(["sync-status",1])"));
}

TEST_F(Events, EventsEmittedTogetherReachEachPageInOneTaskAndInOrder) {
  WebKitWebView* main = open_view("main");
  WebKitWebView* quick_add = open_view("quick-add");
  for (WebKitWebView* view : {main, quick_add}) {
    record_events(view, {"changes", "open-task", "sync-status"});
    // Each delivery notes the page's task it came in: a microtask of one task runs before the next task.
    script_value(view, R"(
        window.turn = 0;
        window.turns = [];
        window.addEventListener('quorvel-event', () => {
          turns.push(turn);
          queueMicrotask(() => { turn += 1; });
        });)");
  }
  bridge_->emit("sync-status", R"({"pending":1})");
  bridge_->emit("open-task", R"("task-1")", "main");
  bridge_->emit("changes", R"({"from":1,"to":2})");
  settle(*bridge_, {main, quick_add}, 1);
  EXPECT_EQ(
      received(main),
      nlohmann::json::parse(R"([["sync-status",{"pending":1}],["open-task","task-1"],["changes",{"from":1,"to":2}],)"
                            R"(["sync-status",1]])"));
  EXPECT_EQ(
      received(quick_add),
      nlohmann::json::parse(R"([["sync-status",{"pending":1}],["changes",{"from":1,"to":2}],["sync-status",1]])"));
  const auto turns = nlohmann::json::parse(script_value(main, "return turns;"));
  ASSERT_EQ(turns.size(), 4u);
  EXPECT_EQ(turns[0], turns[1]);
  EXPECT_EQ(turns[1], turns[2]);
}

// WebKit kept a copy of every argument it was handed as a tree of values, never to free it: about
// 9 MB for each 10,000-task snapshot, for as long as the program ran.
TEST_F(Events, DeliveringLargeEventsKeepsNoCopyOfThemInTheProgram) {
  WebKitWebView* main = open_view("main");
  // A name no page acts on: only the delivery is measured.
  record_events(main, {"bulk", "sync-status"});
  nlohmann::ordered_json payload = {{"revision", 1}, {"tasks", nlohmann::ordered_json::array()}};
  for (int n = 0; n < 4000; ++n)
    payload["tasks"].push_back({{"id", std::to_string(n)}, {"summary", std::string(200, 'x')}});
  const std::string text = payload.dump();
  ASSERT_GT(text.size(), std::size_t{800'000});
  // Each round's marker comes after its event. The page is asked whether the marker arrived, not
  // for every event it kept: reading those back grows by a payload each round.
  const auto deliver = [&](int round) {
    bridge_->emit("bulk", text);
    bridge_->emit("sync-status", std::to_string(round));
    const std::string arrived =
        "return received.some(([event, payload]) => event === 'sync-status' && payload === " + std::to_string(round) +
        ");";
    return run_until([&] { return script_value(main, arrived) == "true"; });
  };
  // One round first, so that what a first delivery sets up once is not counted.
  ASSERT_TRUE(deliver(0));
  const std::size_t before = mallinfo2().uordblks;
  for (int round = 1; round <= 10; ++round) ASSERT_TRUE(deliver(round));
  const std::size_t after = mallinfo2().uordblks;
  EXPECT_LT(after, before + 3 * text.size())
      << "kept " << (after - before) << " bytes after delivering " << 10 * text.size();
}

}  // namespace
}  // namespace quorvel::test
