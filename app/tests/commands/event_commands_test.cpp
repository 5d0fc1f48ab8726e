// The calendar events command against a scripted loopback CalDAV server: the requests it sends, the
// order of its answer, its failures, and the event cache behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/clock.hpp"
#include "base/log.hpp"
#include "dav/request_bodies.hpp"
#include "scripted_dav.hpp"
#include "store/store.hpp"

using namespace quorvel;
using namespace quorvel::test;
using tasks_core::Store;

namespace {

// Copied into a std::string so it can be joined with + below.
const std::string kHome = ScriptedDavFixture::kHome;

// Builds one PROPFIND response for a calendar collection. Each character of components adds a
// supported component: 'T' adds VTODO and any other character adds VEVENT. An empty components
// string leaves the whole set out, and an empty color leaves out the color property.
std::string calendar_response(const std::string& href, const std::string& components, const std::string& color) {
  std::string props = "<d:resourcetype><d:collection/><c:calendar/></d:resourcetype>";
  if (!components.empty()) {
    props += "<c:supported-calendar-component-set>";
    for (char c : components) props += std::string("<c:comp name=\"") + (c == 'T' ? "VTODO" : "VEVENT") + "\"/>";
    props += "</c:supported-calendar-component-set>";
  }
  if (!color.empty()) props += "<ic:calendar-color>" + color + "</ic:calendar-color>";
  return "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop>" + props +
         "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
}

// Declares the namespaces behind the d, c and ic prefixes that the responses use.
std::string multistatus(const std::string& responses) {
  return "<?xml version=\"1.0\"?>\n<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\" "
         "xmlns:ic=\"http://apple.com/ns/ical/\">" +
         responses + "</d:multistatus>";
}

// The summary doubles as the UID. A start of eight characters is a bare date, so it gets
// VALUE=DATE and the event is all-day. Any extra lines go just before END:VEVENT.
std::string vevent(const std::string& summary, const std::string& start, const std::string& extra = "") {
  const bool all_day = start.size() == 8;
  return "BEGIN:VEVENT\r\nUID:" + summary + "\r\nDTSTAMP:20240101T000000Z\r\nDTSTART" +
         (all_day ? ";VALUE=DATE:" : ":") + start + "\r\nSUMMARY:" + summary + "\r\n" + extra + "END:VEVENT\r\n";
}
std::string vcalendar(const std::string& events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" + events + "END:VCALENDAR\r\n";
}

// The object's text is XML-escaped into calendar-data. Every object gets the same etag.
std::string object_response(const std::string& href, const std::string& ics) {
  std::string escaped;
  tasks_core::append_xml_escaped(escaped, ics);
  return "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop><d:getetag>\"1\"</d:getetag><c:calendar-data>" +
         escaped + "</c:calendar-data></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
}

// Sends the XML content type that the client reads.
ScriptedReply xml(std::uint16_t status, const std::string& body) {
  return ScriptedReply::answer(status, {{"Content-Type", "application/xml; charset=utf-8"}}, body);
}

// A scripted CalDAV home: the listing, and one answer per calendar path (any other is a 404).
struct Home {
  std::string listing;
  std::map<std::string, ScriptedReply> calendars;

  // PROPFIND on the home gets the listing with 207, and REPORT on a scripted calendar gets that
  // calendar's reply. Every other request, including PROPFIND on a calendar, gets an empty 404.
  ScriptedReply operator()(const ServedRequest& request) const {
    if (request.method == "PROPFIND" && request.target == kHome) return xml(207, multistatus(listing));
    if (request.method == "REPORT") {
      auto it = calendars.find(request.target);
      if (it != calendars.end()) return it->second;
    }
    return xml(404, "");
  }
};

// Three event calendars and a task list: "a" holds the events the ordering needs and an unreadable
// object, "b" one more event, "broken" answers 500.
Home sample_home() {
  // The listing order is a, tasks, broken, b. The calendar b names no component set, yet the first
  // test shows it is still asked, while tasks, which supports only VTODO, is not.
  Home home;
  home.listing = "<d:response><d:href>" + kHome +
                 "</d:href><d:propstat><d:prop><d:resourcetype><d:collection/>"
                 "</d:resourcetype></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>" +
                 calendar_response(kHome + "a/", "E", "#ef4444ff") + calendar_response(kHome + "tasks/", "T", "") +
                 calendar_response(kHome + "broken/", "TE", "") + calendar_response(kHome + "b/", "", "");
  // weekly.ics holds two instances of one event, each with a RECURRENCE-ID. Each instance becomes
  // its own event, with an id of the href, '#', and the recurrence id. Alpha also appears in b
  // with the same start, to show how ties are ordered.
  home.calendars[kHome + "a/"] =
      xml(207, multistatus(object_response(kHome + "a/zeta.ics", vcalendar(vevent("Zeta", "20240315T090000Z"))) +
                           object_response(kHome + "a/late.ics", vcalendar(vevent("Late all-day", "20240316"))) +
                           object_response(kHome + "a/bad.ics", "not a calendar") +
                           object_response(kHome + "a/alpha.ics", vcalendar(vevent("Alpha", "20240315T090000Z"))) +
                           object_response(
                               kHome + "a/weekly.ics",
                               vcalendar(vevent("Alpha", "20240315T090000Z", "RECURRENCE-ID:20240315T090000Z\r\n") +
                                         vevent("Alpha", "20240322T090000Z", "RECURRENCE-ID:20240322T090000Z\r\n")))));
  home.calendars[kHome + "broken/"] = xml(500, "");
  home.calendars[kHome + "b/"] =
      xml(207, multistatus(object_response(kHome + "b/alpha.ics", vcalendar(vevent("Alpha", "20240315T090000Z")))));
  return home;
}

// Returns the events' ids in the order the answer lists them.
std::vector<std::string> ids_of(const nlohmann::ordered_json& result) {
  std::vector<std::string> ids;
  for (const auto& event : result["events"]) ids.push_back(event["id"].get<std::string>());
  return ids;
}

// The zone and clock are declared before t, so they are in place while the fixture is built. The
// zone decides where a bare date's local midnight falls, and the fixed clock makes fetchedAt
// predictable.
class EventCommandsTest : public ::testing::Test {
 protected:
  tasks_core::ScopedLocalZone zone{"Europe/Berlin"};
  tasks_core::ScopedClock clock{std::chrono::sys_days{std::chrono::year{2026} / 5 / 1} + std::chrono::hours(10)};
  ScriptedDavFixture t;

  nlohmann::ordered_json fetch(const std::string& from, const std::string& to) {
    const auto answer = t.call("get_events", R"({"from":")" + from + R"(","to":")" + to + R"("})");
    EXPECT_TRUE(answer && answer->ok) << answer->body;
    return nlohmann::ordered_json::parse(answer->body);
  }
  std::vector<std::string> reports() const {
    std::vector<std::string> out;
    for (const auto& request : t.server.requests()) {
      if (request.method == "REPORT") out.push_back(request.target);
    }
    return out;
  }
};

TEST_F(EventCommandsTest, EveryEventCalendarIsAskedOnceInListingOrderWithTheExpansionQuery) {
  t.answer_with(sample_home());
  t.sign_in();
  tasks_core::LogCapture log;
  // "from" is a bare date, read as local midnight. The zone is one hour ahead of UTC then, so the
  // expand and time-range start at 23:00 UTC the day before. The date-time "to" is sent unchanged.
  const nlohmann::ordered_json result = fetch("2024-03-01", "2024-03-31T12:00:00Z");

  // The task list is not asked; the failing calendar is passed over with one warning.
  EXPECT_EQ(reports(), (std::vector<std::string>{kHome + "a/", kHome + "broken/", kHome + "b/"}));
  const std::string body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<c:calendar-query xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">\n"
      "  <d:prop><c:calendar-data><c:expand start=\"20240229T230000Z\" "
      "end=\"20240331T120000Z\"/></c:calendar-data></d:prop>\n"
      "  <c:filter>\n"
      "    <c:comp-filter name=\"VCALENDAR\">\n"
      "      <c:comp-filter name=\"VEVENT\"><c:time-range start=\"20240229T230000Z\" "
      "end=\"20240331T120000Z\"/></c:comp-filter>\n"
      "    </c:comp-filter>\n"
      "  </c:filter>\n"
      "</c:calendar-query>";
  // Every REPORT carries the same body and asks with Depth 1.
  for (const auto& request : t.server.requests()) {
    if (request.method != "REPORT") continue;
    EXPECT_EQ(request.body, body);
    EXPECT_EQ(request.header("Depth"), "1");
    EXPECT_EQ(request.header("Content-Type"), "application/xml; charset=utf-8");
  }
  // The 500 from broken is logged once and the fetch carries on. The object that is not a calendar
  // is skipped with its own warning.
  const auto warnings = log.lines();
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(),
                       "[warn][tasks_core::sync] reading events of " + kHome +
                           "broken/ failed: The server returned an error (500): Internal Server Error"),
            1);
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(),
                       "[warn][tasks_core::events] skipping unreadable event " + kHome + "a/bad.ics"),
            1);

  // All-day first; equal starts by title; equal titles in the order collected.
  EXPECT_EQ(ids_of(result), (std::vector<std::string>{kHome + "a/late.ics", kHome + "a/alpha.ics",
                                                      kHome + "a/weekly.ics#20240315T090000Z", kHome + "b/alpha.ics",
                                                      kHome + "a/zeta.ics", kHome + "a/weekly.ics#20240322T090000Z"}));
  // The all-day event ends on the next day, its missing location is null, and its color is the
  // calendar's eight-digit color as six upper-case digits.
  EXPECT_EQ(
      result["events"][0].dump(),
      R"({"id":")" + kHome + R"(a/late.ics","calendarId":")" + kHome +
          R"(a/","title":"Late all-day","start":"2024-03-16","end":"2024-03-17","allDay":true,"location":null,"color":"#EF4444"})");
  // This is the fixed clock's time, in UTC.
  EXPECT_EQ(result["fetchedAt"], "2026-05-01T10:00:00Z");
  EXPECT_EQ(result["error"], nullptr);
  // ordered_json keeps the answer's key order, so this checks the order as well as the keys.
  std::vector<std::string> keys;
  for (auto it = result.begin(); it != result.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"events", "fetchedAt", "error"}));
}

TEST_F(EventCommandsTest, TheRangeIsCheckedBeforeAnyRequest) {
  t.answer_with(sample_home());
  t.sign_in();
  struct Case {
    std::string from;
    std::string to;
    std::string text;  // empty: fetched
  };
  // Equal or reversed bounds are refused. A span of exactly 62 days is accepted, while one second
  // more, or one nanosecond more between fractional times, is refused. So fractional seconds are
  // compared down to the nanosecond.
  const Case cases[] = {
      {"2024-03-01", "2024-03-01", "invalid range"},
      {"2024-03-02", "2024-03-01", "invalid range"},
      {"2024-03-01T00:00:00Z", "2024-05-02T00:00:00Z", ""},
      {"2024-03-01T00:00:00Z", "2024-05-02T00:00:01Z", "invalid range"},
      {"2024-03-01T00:00:00.5Z", "2024-05-02T00:00:00.5Z", ""},
      {"2024-03-01T00:00:00.5Z", "2024-05-02T00:00:00.500000001Z", "invalid range"},
      // Local midnights 62 days apart across the change to summer time: an hour short of 62 days.
      {"2024-03-01", "2024-05-02", ""},
      {"x", "y", "invalid date 'x'"},
      {"2024-03-01", "2024-02-30", "invalid date '2024-02-30'"},
      {"2024-03-01T25:00:00Z", "2024-03-02", "invalid date '2024-03-01T25:00:00Z'"},
  };
  for (const Case& c : cases) {
    // Requests are cleared per case, so each case counts only its own.
    t.server.clear_requests();
    const auto answer = t.call("get_events", R"({"from":")" + c.from + R"(","to":")" + c.to + R"("})");
    ASSERT_TRUE(answer.has_value());
    if (c.text.empty()) {
      EXPECT_TRUE(answer->ok) << c.from << " " << c.to << ": " << answer->body;
      // A fetch of sample_home sends three REPORTs: a, broken and b.
      EXPECT_EQ(reports().size(), 3u);
    } else {
      EXPECT_EQ(*answer, (CommandReply{false, c.text})) << c.from << " " << c.to;
      // A refused range sends nothing at all, not even the listing.
      EXPECT_EQ(t.server.request_count(), 0u);
    }
  }
}

TEST_F(EventCommandsTest, WithoutAConnectionTheCachedRangeAnswers) {
  t.answer_with(sample_home());
  t.sign_in();
  const nlohmann::ordered_json fresh = fetch("2024-03-01", "2024-03-31");
  // Drops the connection, so only the event cache can answer.
  store_client(t.state(), nullptr);
  t.server.clear_requests();

  // The cache is keyed by the range as written. "from" written as a date-time misses the cached
  // entry and answers empty events with a null fetchedAt.
  EXPECT_EQ(fetch("2024-03-01", "2024-03-31"), fresh);
  // The same day written as a date-time is another range.
  EXPECT_EQ(fetch("2024-03-01T00:00:00", "2024-03-31").dump(), R"({"events":[],"fetchedAt":null,"error":null})");
  EXPECT_EQ(t.server.request_count(), 0u);
}

TEST_F(EventCommandsTest, FailuresThatEndTheFetchAnswerTheCachedRangeWithTheirText) {
  struct Case {
    std::string name;
    std::function<void(Home&)> break_it;
    std::string error_prefix;
  };
  // The 500 on broken is only passed over, but a closed connection or a 401 on that same calendar
  // ends the whole fetch. So do an unparseable listing and a calendar href that cannot be
  // resolved.
  const Case cases[] = {
      {"listing refused", [](Home& h) { h.listing = "<broken"; }, "Unexpected server response: "},
      {"network on the second calendar",
       [](Home& h) { h.calendars[kHome + "broken/"] = ScriptedReply::with(ScriptedReply::Action::Close); },
       "Can't reach the server ("},
      {"credentials refused on the second calendar",
       [](Home& h) {
         h.calendars[kHome + "broken/"] = ScriptedReply::answer(401, {{"WWW-Authenticate", "Basic realm=\"x\""}});
       },
       "The server rejected the username or password"},
      {"an href that does not resolve", [](Home& h) { h.listing += calendar_response("http://[bad/", "E", ""); },
       "Unexpected server response: invalid href http://[bad/: "},
  };
  for (const Case& c : cases) {
    // A fresh fixture per case, so its cache holds only the range that the first fetch stored.
    ScriptedDavFixture fixture;
    fixture.answer_with(sample_home());
    fixture.sign_in();
    const auto first = fixture.call("get_events", R"({"from":"2024-03-01","to":"2024-03-31"})");
    ASSERT_TRUE(first && first->ok);
    const nlohmann::ordered_json cached = nlohmann::ordered_json::parse(first->body);

    Home home = sample_home();
    c.break_it(home);
    fixture.answer_with(home);
    // The clock moves on, so a fresh fetch would carry another fetchedAt. Matching the cached one
    // therefore proves the cached entry answered.
    clock.advance(std::chrono::hours(1));
    // The range already cached answers its cached events beside the error. The other range has no
    // entry, so it answers empty events and a null fetchedAt.
    for (const char* to : {"2024-03-31", "2024-04-30"}) {
      const auto answer = fixture.call("get_events", std::string(R"({"from":"2024-03-01","to":")") + to + R"("})");
      ASSERT_TRUE(answer && answer->ok) << c.name;
      const nlohmann::ordered_json result = nlohmann::ordered_json::parse(answer->body);
      ASSERT_TRUE(result["error"].is_string()) << c.name << ": " << answer->body;
      EXPECT_EQ(result["error"].get<std::string>().rfind(c.error_prefix, 0), 0u) << c.name << ": " << result["error"];
      if (std::string(to) == "2024-03-31") {
        EXPECT_EQ(result["events"], cached["events"]) << c.name;
        EXPECT_EQ(result["fetchedAt"], cached["fetchedAt"]) << c.name;
      } else {
        EXPECT_EQ(result["events"], nlohmann::ordered_json::array()) << c.name;
        EXPECT_EQ(result["fetchedAt"], nullptr) << c.name;
      }
    }
    // Nothing was cached for the failed fetches.
    EXPECT_EQ(fixture.with_store([](Store& s) { return s.events.size(); }), 1u) << c.name;
  }
}

TEST_F(EventCommandsTest, TheCacheKeepsOneEntryPerRangeNewestLastAndAtMostThirtyOne) {
  Home home;  // no event calendar at all: an empty list, fetched and cached all the same
  home.listing = calendar_response(kHome + "tasks/", "T", "");
  t.answer_with(home);
  t.sign_in();

  // Without an event calendar no REPORT is sent, yet the empty result is still cached and stamped
  // with the clock.
  const nlohmann::ordered_json empty = fetch("2024-01-01", "2024-01-02");
  EXPECT_EQ(empty.dump(), R"({"events":[],"fetchedAt":"2026-05-01T10:00:00Z","error":null})");
  EXPECT_TRUE(reports().empty());

  // Thirty more ranges, one per start day, bring the cache to 31 entries.
  for (int day = 2; day <= 31; ++day) {
    fetch("2024-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day), "2024-02-01");
  }
  const auto ranges = [&] {
    return t.with_store([](Store& s) {
      std::vector<std::string> out;
      for (const auto& range : s.events) out.push_back(range.from + ".." + range.to);
      return out;
    });
  };
  ASSERT_EQ(ranges().size(), 31u);
  EXPECT_EQ(ranges().front(), "2024-01-01..2024-01-02");

  // Fetching the first range again moves it to the end, with the new time.
  clock.advance(std::chrono::minutes(5));
  EXPECT_EQ(fetch("2024-01-01", "2024-01-02")["fetchedAt"], "2026-05-01T10:05:00Z");
  ASSERT_EQ(ranges().size(), 31u);
  EXPECT_EQ(ranges().back(), "2024-01-01..2024-01-02");
  EXPECT_EQ(ranges().front(), "2024-01-02..2024-02-01");

  // A 32nd range drops the oldest.
  fetch("2024-06-01", "2024-06-02");
  // After the refetch, the oldest entry was the range starting on the second, so that one is
  // dropped.
  ASSERT_EQ(ranges().size(), 31u);
  EXPECT_EQ(ranges().front(), "2024-01-03..2024-02-01");
  EXPECT_EQ(ranges().back(), "2024-06-01..2024-06-02");
  // The cache is saved; the revision is not raised for it.
  EXPECT_EQ(t.with_store([](Store& s) { return s.revision; }), 1u);
}

}  // namespace
