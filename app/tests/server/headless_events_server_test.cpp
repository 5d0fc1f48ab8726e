// The calendar events command through quorvel-headless against each real test server: one REPORT
// per event calendar, the events in their order, the range checks, and the event cache answering
// when there is no connection or the server cannot be reached.
//
// The two servers treat the expansion request differently: the Baikal-like server (sabre/dav 1.8)
// expands a recurring event into one VEVENT per occurrence in the range, each with its
// RECURRENCE-ID except the series' first occurrence; Radicale 3.1 ignores the expansion and answers
// the unexpanded series (its RRULE included) whenever an occurrence falls in the range, so only the
// series' own first occurrence can show, and only in a range that holds it.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "dav/xml.hpp"
#include "headless_server.hpp"

namespace quorvel::test {
namespace {

std::string vevent(const std::string& uid, const std::string& summary, const std::string& start,
                   const std::string& extra = "") {
  const bool all_day = start.size() == 8;
  return vcalendar("BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20240101T000000Z\r\nDTSTART" +
                   (all_day ? ";VALUE=DATE:" : ":") + start + "\r\nSUMMARY:" + summary + "\r\n" + extra +
                   "END:VEVENT\r\n");
}

std::string query(const std::string& from, const std::string& to) { return Json{{"from", from}, {"to", to}}.dump(); }

std::vector<std::string> titles(const Json& result) {
  std::vector<std::string> out;
  for (const Json& event : result["events"]) out.push_back(event["title"]);
  return out;
}
std::vector<std::string> ids_titled(const Json& result, const std::string& title) {
  std::vector<std::string> out;
  for (const Json& event : result["events"]) {
    if (event["title"] == title) out.push_back(event["id"]);
  }
  return out;
}

class HeadlessEventsServerTest : public HeadlessServerTest {
 protected:
  void put_events() {
    const std::string uid = "-" + event_calendar;
    const std::vector<std::pair<std::string, std::string>> objects{
        {"weekly.ics", vevent("weekly" + uid, "Standup", "20240304T100000Z",
                              "DTEND:20240304T110000Z\r\nRRULE:FREQ=WEEKLY;COUNT=10\r\n")},
        {"fair.ics", vevent("fair" + uid, "Fair", "20240316")},
        {"dentist.ics", vevent("dentist" + uid, "Dentist", "20240315T080000Z")},
        {"beta.ics", vevent("beta" + uid, "Beta", "20240319T090000Z")},
        {"alpha.ics", vevent("alpha" + uid, "Alpha", "20240319T090000Z")},
        {"same-1.ics", vevent("same1" + uid, "Same", "20240320T090000Z")},
        {"same-2.ics", vevent("same2" + uid, "Same", "20240320T090000Z")},
    };
    for (const auto& [name, ics] : objects) ASSERT_EQ(other->put(event_calendar + name, ics).status, 201) << name;
    // A task in the task list, which the command must not ask for.
    ASSERT_EQ(other
                  ->put(task_list + "task.ics", vcalendar("BEGIN:VTODO\r\nUID:task" + uid +
                                                          "\r\nDTSTAMP:20240101T000000Z\r\n"
                                                          "SUMMARY:Task\r\nDUE:20240315T090000Z\r\nEND:VTODO\r\n"))
                  .status,
              201);
  }

  // The hrefs of the objects the server answers to the command's own query, in its order.
  std::vector<std::string> server_order(const std::string& start, const std::string& end) const {
    const std::string range = "start=\"" + start + "\" end=\"" + end + "\"";
    const auto reply = other->send(
        "REPORT", event_calendar,
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<c:calendar-query xmlns:d=\"DAV:\" "
        "xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:prop><c:calendar-data><c:expand " +
            range +
            "/></c:calendar-data></d:prop><c:filter><c:comp-filter name=\"VCALENDAR\"><c:comp-filter name=\"VEVENT\">"
            "<c:time-range " +
            range + "/></c:comp-filter></c:comp-filter></c:filter></c:calendar-query>",
        {"Depth: 1", "Content-Type: application/xml; charset=utf-8"});
    std::vector<std::string> hrefs;
    auto responses = tasks_core::parse_multistatus(reply.body);
    if (responses.ok()) {
      for (const auto& response : *responses) hrefs.push_back(response.href);
    }
    return hrefs;
  }
};

TEST_P(HeadlessEventsServerTest, EventsOfARangeComeFromEachEventCalendarInOrder) {
  put_events();
  // Three weeks that leave out the series' first occurrence.
  proxy->clear_exchanges();
  const Json result = result_of(driver->call("get_events", query("2024-03-10T00:00:00Z", "2024-03-31T00:00:00Z")));
  EXPECT_TRUE(result["error"].is_null()) << result.dump();
  EXPECT_TRUE(std::regex_match(result["fetchedAt"].get<std::string>(),
                               std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z")));
  // One listing and one REPORT, to the event calendar only.
  EXPECT_EQ(sent(), (std::vector<std::string>{"PROPFIND " + home, "REPORT " + event_calendar}));

  const std::vector<std::string> standups = ids_titled(result, "Standup");
  if (GetParam() == "baikal") {
    EXPECT_EQ(standups, (std::vector<std::string>{event_calendar + "weekly.ics#20240311T100000Z",
                                                  event_calendar + "weekly.ics#20240318T100000Z",
                                                  event_calendar + "weekly.ics#20240325T100000Z"}));
  } else {
    // Radicale answers the series unexpanded: its only own occurrence lies before the range.
    EXPECT_EQ(standups, std::vector<std::string>{});
  }
  // The all-day event of the 16th before the timed one of the 15th; equal starts by title; equal
  // titles as the server answered them.
  EXPECT_EQ(titles(result), GetParam() == "baikal"
                                ? (std::vector<std::string>{"Fair", "Standup", "Dentist", "Standup", "Alpha", "Beta",
                                                            "Same", "Same", "Standup"})
                                : (std::vector<std::string>{"Fair", "Dentist", "Alpha", "Beta", "Same", "Same"}));
  std::vector<std::string> same_order;
  for (const std::string& href : server_order("20240310T000000Z", "20240331T000000Z")) {
    if (href.find("same-") != std::string::npos) same_order.push_back(href);
  }
  EXPECT_EQ(ids_titled(result, "Same"), same_order);
  EXPECT_EQ(result["events"][0].dump(), Json({{"id", event_calendar + "fair.ics"},
                                              {"calendarId", event_calendar},
                                              {"title", "Fair"},
                                              {"start", "2024-03-16"},
                                              {"end", "2024-03-17"},
                                              {"allDay", true},
                                              {"location", nullptr},
                                              {"color", nullptr}})
                                            .dump());

  if (GetParam() == "radicale") {
    // A range holding the series' start shows that one occurrence, as a plain event.
    const Json first_week =
        result_of(driver->call("get_events", query("2024-03-04T00:00:00Z", "2024-03-10T00:00:00Z")));
    EXPECT_EQ(ids_titled(first_week, "Standup"), std::vector<std::string>{event_calendar + "weekly.ics"});
  }

  // Ranges that are refused before any request.
  proxy->clear_exchanges();
  struct Case {
    std::string from, to, error;
  };
  const Case refused[] = {
      {"2024-03-10", "2024-03-10", "invalid range"},
      {"2024-03-01T00:00:00Z", "2024-05-02T00:00:01Z", "invalid range"},
      {"x", "y", "invalid date 'x'"},
  };
  for (const Case& c : refused) EXPECT_EQ(error_of(driver->call("get_events", query(c.from, c.to))), c.error);
  EXPECT_EQ(sent(), std::vector<std::string>{});
  const Json longest = result_of(driver->call("get_events", query("2024-03-01T00:00:00Z", "2024-05-02T00:00:00Z")));
  EXPECT_TRUE(longest["error"].is_null());
}

TEST_P(HeadlessEventsServerTest, TheCacheAnswersWithoutAConnectionAndWhenTheServerIsGone) {
  put_events();
  const std::string range = query("2024-03-10T00:00:00Z", "2024-03-31T00:00:00Z");
  const Json fresh = result_of(driver->call("get_events", range));
  ASSERT_FALSE(fresh["events"].empty());

  // Thirty more ranges: the first one drops out; fetching a range again moves it to the end.
  for (int day = 1; day <= 29; ++day) {
    const std::string from = "2025-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day);
    ASSERT_TRUE(result_of(driver->call("get_events", query(from, "2025-02-01")))["error"].is_null());
  }
  const Json again = result_of(driver->call("get_events", range));
  EXPECT_EQ(again["events"], fresh["events"]);
  ASSERT_TRUE(result_of(driver->call("get_events", query("2025-06-01", "2025-06-02")))["error"].is_null());
  ASSERT_TRUE(result_of(driver->call("get_events", query("2025-07-01", "2025-07-02")))["error"].is_null());

  stop_headless();
  const Json cache = Json::parse(tasks_core::read_file_text(headless->data_dir() / "tasks-cache.json"));
  std::vector<std::string> ranges;
  for (const Json& entry : cache["events"])
    ranges.push_back(entry["from"].get<std::string>() + ".." + entry["to"].get<std::string>());
  ASSERT_EQ(ranges.size(), 31u);
  EXPECT_EQ(ranges.front(), "2025-01-02..2025-02-01");
  EXPECT_EQ(ranges[28], "2024-03-10T00:00:00Z..2024-03-31T00:00:00Z");
  EXPECT_EQ(ranges.back(), "2025-07-01..2025-07-02");
  EXPECT_EQ(cache["events"][28]["fetchedAt"], again["fetchedAt"]);

  // Without the keyring there is no connection: the cache answers, without an error.
  start_headless(false);
  proxy->clear_exchanges();
  EXPECT_EQ(result_of(driver->call("get_events", range)), again);
  EXPECT_EQ(result_of(driver->call("get_events", query("2024-03-10", "2024-03-31"))).dump(),
            R"({"events":[],"fetchedAt":null,"error":null})");
  EXPECT_EQ(sent(), std::vector<std::string>{});

  // Signed in again with the server gone: the cache answers, with the network's text.
  stop_headless();
  start_signed_in();
  proxy->stop();
  const Json offline = result_of(driver->call("get_events", range));
  EXPECT_EQ(offline["events"], again["events"]);
  EXPECT_EQ(offline["fetchedAt"], again["fetchedAt"]);
  EXPECT_EQ(offline["error"].get<std::string>().rfind("Can't reach the server (", 0), 0u) << offline.dump();
}

INSTANTIATE_TEST_SUITE_P(Servers, HeadlessEventsServerTest, ::testing::Values("baikal", "radicale"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace quorvel::test
