// How a run lists a changed task list against a CalDAV server in memory: the member listing by
// PROPFIND, events among the tasks, servers whose member listing does not serve, a new list, which
// is never asked for whole, and an object too large for any answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "fake_caldav.hpp"
#include "sync/sync_run.hpp"
#include "sync_fixture.hpp"

using namespace quorvel;
using namespace quorvel::test;
using tasks_core::Store;

namespace {

class SyncListingTest : public ::testing::Test {
 protected:
  SyncListingTest() : app(store_with_lists({}), fast_timings()) {}

  void connect(std::chrono::milliseconds time_limit = std::chrono::milliseconds(10000)) {
    {
      std::unique_lock write(app.state().client_lock);
      app.state().client = server.connection(time_limit);
    }
    app.state().credentials_ready.set();
  }

  // What one run sent, after a run that must succeed.
  std::vector<std::string> run_ok() {
    server.clear_requests();
    auto outcome = run_sync(app.app);
    EXPECT_TRUE(outcome.ok()) << tasks_core::core_error_message(outcome.error());
    std::vector<std::string> out;
    for (const auto& request : server.requests()) {
      std::string line = FakeCalDav::describe(request);
      if (line.rfind("REPORT multiget", 0) == 0) {
        for (const std::string& href : FakeCalDav::multiget_hrefs(request.body)) line += " " + href;
      }
      out.push_back(line);
    }
    return out;
  }

  template <class F>
  auto with_store(F f) {
    auto store = app.state().store.lock();
    return f(*store);
  }

  std::vector<std::string> summaries() {
    return with_store([](Store& s) {
      std::vector<std::string> out;
      for (const auto& [key, task] : s.tasks) out.push_back(task.summary);
      std::sort(out.begin(), out.end());
      return out;
    });
  }

  FakeCalDav server;
  std::string home = FakeCalDav::kHome;
  TestApp app;
};

struct EventsRow {
  const char* name;
  bool components_named;  // the server's content types say which component an object holds
};
void PrintTo(const EventsRow& row, std::ostream* out) { *out << row.name; }

class SyncListingEventsTest : public SyncListingTest, public ::testing::WithParamInterface<EventsRow> {};

// A list that also holds events: an event is downloaded at most once per tag (never, when the
// content type names its component), is never stored, and a task replaced by an event goes.
TEST_P(SyncListingEventsTest, EventsAmongTheTasksAreDownloadedAtMostOncePerTag) {
  const bool named = GetParam().components_named;
  server.name_components(named);
  const std::string work = server.add_calendar("work");
  const std::string a = work + "a.ics", b = work + "b.ics", e1 = work + "e1.ics", e2 = work + "e2.ics";
  server.put(a, vtodo_text("a", "A"));
  server.put(b, vtodo_text("b", "B"));
  server.put(e1, vevent_text("e1", "Meeting"));
  connect();
  EXPECT_EQ(run_ok(),
            (std::vector<std::string>{"PROPFIND " + home, "PROPFIND " + work,
                                      "REPORT multiget " + work + " " + a + " " + b + (named ? "" : " " + e1)}));

  server.put(e2, vevent_text("e2", "Lunch"));
  const auto listed_only = std::vector<std::string>{"PROPFIND " + home, "PROPFIND " + work};
  EXPECT_EQ(run_ok(), named ? listed_only
                            : (std::vector<std::string>{"PROPFIND " + home, "PROPFIND " + work,
                                                        "REPORT multiget " + work + " " + e2}));

  server.touch(work);
  EXPECT_EQ(run_ok(), listed_only);

  server.put(e1, vevent_text("e1", "Meeting moved"));
  EXPECT_EQ(run_ok(), named ? listed_only
                            : (std::vector<std::string>{"PROPFIND " + home, "PROPFIND " + work,
                                                        "REPORT multiget " + work + " " + e1}));

  // A task whose object now holds an event is gone; an event that became a task arrives.
  server.put(b, vevent_text("b", "Not a task any more"));
  server.put(e2, vtodo_text("e2", "Now a task"));
  EXPECT_EQ(run_ok(), named ? (std::vector<std::string>{"PROPFIND " + home, "PROPFIND " + work,
                                                        "REPORT multiget " + work + " " + e2})
                            : (std::vector<std::string>{"PROPFIND " + home, "PROPFIND " + work,
                                                        "REPORT multiget " + work + " " + b + " " + e2}));

  EXPECT_EQ(summaries(), (std::vector<std::string>{"A", "Now a task"}));
  with_store([&](Store& s) { EXPECT_EQ(s.entries.size(), 2u); });  // events are never stored
}

INSTANTIATE_TEST_SUITE_P(Servers, SyncListingEventsTest,
                         ::testing::Values(EventsRow{"ComponentUnnamed", false}, EventsRow{"ComponentNamed", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedListingRow {
  const char* name;
  ScriptedReply reply;
};
void PrintTo(const RefusedListingRow& row, std::ostream* out) { *out << row.name; }

class SyncListingFallbackTest : public SyncListingTest, public ::testing::WithParamInterface<RefusedListingRow> {};

// Where a server's member listing does not serve, the run lists the tasks by entity-tag REPORT.
TEST_P(SyncListingFallbackTest, AMemberListingThatDoesNotServeGivesWayToTheReport) {
  const std::string work = server.add_calendar("work");
  const std::string a = work + "a.ics", b = work + "b.ics";
  server.put(a, vtodo_text("a", "A"));
  connect();
  (void)run_ok();
  server.set_override([&](const ServedRequest& request) -> std::optional<ScriptedReply> {
    if (request.method == "PROPFIND" && request.target == work) return GetParam().reply;
    return std::nullopt;
  });
  server.remove(a);
  server.put(b, vtodo_text("b", "B"));

  EXPECT_EQ(run_ok(), (std::vector<std::string>{"PROPFIND " + home, "PROPFIND " + work, "REPORT etags " + work,
                                                "REPORT multiget " + work + " " + b}));
  EXPECT_EQ(summaries(), std::vector<std::string>{"B"});
}

const char* const kNoTags =
    "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/cal/alice/work/b.ics</d:href><d:propstat><d:prop>"
    "<d:getcontenttype>text/calendar</d:getcontenttype></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
    "<d:propstat><d:prop><d:getetag/></d:prop><d:status>HTTP/1.1 404 Not Found</d:status></d:propstat>"
    "</d:response></d:multistatus>";

INSTANTIATE_TEST_SUITE_P(
    Answers, SyncListingFallbackTest,
    ::testing::Values(RefusedListingRow{"NotAllowed", ScriptedReply::answer(405)},
                      RefusedListingRow{"ServerError", ScriptedReply::answer(500)},
                      RefusedListingRow{"NotMultistatus", ScriptedReply::answer(200, {}, "<html></html>")},
                      RefusedListingRow{"Unreadable", ScriptedReply::answer(207, {}, "<d:multistatus")},
                      RefusedListingRow{"WithoutEntityTags", ScriptedReply::answer(207, {}, kNoTags)}),
    [](const auto& info) { return std::string(info.param.name); });

// A new list is never asked for whole (a calendar-query with data, which a server answers by
// reading every object and which a large list cannot have answered in time): it is listed, then
// fetched in multigets of at most a hundred.
TEST_F(SyncListingTest, ANewListIsListedAndArrivesInPartsWithoutAWholeQuery) {
  const std::string work = server.add_calendar("work");
  std::vector<std::string> hrefs;
  for (int i = 0; i < 210; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "t%03d", i);
    hrefs.push_back(work + name + ".ics");
    server.put(hrefs.back(), vtodo_text(name, name));
  }
  server.put(work + "u.ics", vevent_text("u", "An event"));
  connect(std::chrono::milliseconds(500));
  // As a server with a list too large for it: a whole query would not be answered in time.
  server.set_override([&](const ServedRequest& request) -> std::optional<ScriptedReply> {
    if (request.method == "REPORT" && request.body.find("calendar-query") != std::string::npos) {
      return ScriptedReply::with(ScriptedReply::Action::Stall);
    }
    return std::nullopt;
  });

  server.clear_requests();
  auto outcome = run_sync(app.app);

  ASSERT_TRUE(outcome.ok()) << tasks_core::core_error_message(outcome.error());
  std::vector<std::string> sent;
  std::vector<std::size_t> chunks;
  for (const auto& request : server.requests()) {
    sent.push_back(FakeCalDav::describe(request));
    if (sent.back().rfind("REPORT multiget", 0) == 0) chunks.push_back(FakeCalDav::multiget_hrefs(request.body).size());
  }
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0], "PROPFIND " + home);
  EXPECT_EQ(sent[1], "PROPFIND " + work);
  // The multigets go a few at a time, in any order; the event among them is set aside.
  std::sort(chunks.begin(), chunks.end());
  EXPECT_EQ(chunks, (std::vector<std::size_t>{11, 100, 100}));
  with_store([&](Store& s) {
    EXPECT_EQ(s.tasks.size(), 210u);
    EXPECT_EQ(s.entries.size(), 210u);
    EXPECT_EQ(list_of(s, work)->ctag, std::to_string(212));
    EXPECT_TRUE(s.last_sync.has_value());
  });

  // A change afterwards costs the listings and one download.
  server.put(hrefs[7], vtodo_text("t007", "Changed"));
  EXPECT_EQ(run_ok(), (std::vector<std::string>{"PROPFIND " + home, "PROPFIND " + work,
                                                "REPORT multiget " + work + " " + hrefs[7]}));
  with_store([&](Store& s) { EXPECT_EQ(summary_of(s, hrefs[7]), "Changed"); });
}

// An object too large for any answer costs the rest of its list nothing: its multiget is asked for
// again in halves, the other tasks arrive, and the notice names the list and the count. Under the
// same tag it is not asked for again; a new version of it is, once.
TEST_F(SyncListingTest, AnObjectTooLargeForAnAnswerIsSetAsideOncePerTag) {
  const std::string work = server.add_calendar("work");
  const std::string a = work + "a.ics", b = work + "b.ics", big = work + "big.ics", c = work + "c.ics";
  const std::string huge_summary(40'000'000, 'x');
  server.put(a, vtodo_text("a", "A"));
  server.put(b, vtodo_text("b", "B"));
  server.put(big, vtodo_text("big", huge_summary));
  server.put(c, vtodo_text("c", "C"));
  connect();
  const std::string set_aside = "1 task of \u201Cwork\u201D could not be read and is not shown (the first: " + big +
                                " is larger than 32 MiB); the rest of the list is up to date.";
  struct Step {
    const char* name;
    std::function<void()> change;
    std::size_t multigets;  // how many the run sends
    std::size_t big_asked;  // how many of them name the huge object
    std::vector<std::string> notices;
    std::vector<std::string> summaries;
  };
  const std::vector<Step> steps = {
      {"first run", [] {}, 5, 3, {set_aside}, {"A", "B", "C"}},
      {"another task changes", [&] { server.put(a, vtodo_text("a", "A2")); }, 1, 0, {}, {"A2", "B", "C"}},
      {"nothing changes but the list's tag", [&] { server.touch(work); }, 0, 0, {}, {"A2", "B", "C"}},
      {"a new version, as large",
       [&] { server.put(big, vtodo_text("big", huge_summary + "y")); },
       1,
       1,
       {set_aside},
       {"A2", "B", "C"}},
      {"a new version that fits",
       [&] { server.put(big, vtodo_text("big", "Big")); },
       1,
       1,
       {},
       {"A2", "B", "Big", "C"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    server.clear_requests();
    auto outcome = run_sync(app.app);
    ASSERT_TRUE(outcome.ok()) << tasks_core::core_error_message(outcome.error());
    EXPECT_EQ(*outcome, step.notices);
    std::size_t multigets = 0, big_asked = 0;
    for (const auto& request : server.requests()) {
      if (FakeCalDav::describe(request).rfind("REPORT multiget", 0) != 0) continue;
      ++multigets;
      const auto hrefs = FakeCalDav::multiget_hrefs(request.body);
      big_asked += static_cast<std::size_t>(std::count(hrefs.begin(), hrefs.end(), big));
    }
    EXPECT_EQ(multigets, step.multigets);
    EXPECT_EQ(big_asked, step.big_asked);
    EXPECT_EQ(summaries(), step.summaries);
  }
}

}  // namespace
