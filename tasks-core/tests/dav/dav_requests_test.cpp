/*
 * Tests the CalDAV request layer against a scripted local HTTP server. Each test builds a client
 * aimed at that server and issues PROPFIND, REPORT, PUT, DELETE or GET calls. It then checks both
 * the parsed result and the requests the server recorded. The helpers in the anonymous namespace
 * build multistatus replies from href and prop fragments, so each test writes only the props it
 * cares about. Some tests call pure helpers directly: escaping, body builders, href normalisation,
 * colour rules and component support. The server records requests in arrival order, so checks that
 * index into `requests()` depend on the call order inside each test.
 */
#include <gtest/gtest.h>

#include "dav/calendar_records.hpp"
#include "dav/request_bodies.hpp"
#include "dav/requests.hpp"
#include "result_checks.hpp"
#include "scripted_http_server.hpp"

using namespace tasks_core;
using tasks_core::test::ScriptedHttpServer;
using tasks_core::test::ScriptedReply;
using tasks_core::test::ServedRequest;

namespace {

// Tests pass only URL text they expect to parse, and `value()` is taken without checking `ok()`
// first.
Url url_of(const std::string& text) { return Url::parse(text).value(); }

// All tests reach the server through a client built here, rooted at the server's "/" and using the
// same credentials.
std::shared_ptr<DavClient> client_for(const ScriptedHttpServer& server) {
  return build_http_client(url_of(server.url("/")), Credentials{"alice", "secret"}, false).value();
}

// Builds a 207 reply with an XML content type for handlers that answer with a multistatus. Tests
// needing other statuses call `ScriptedReply::answer` directly.
ScriptedReply multistatus(std::string body) {
  return ScriptedReply::answer(207, {{"Content-Type", "application/xml; charset=utf-8"}}, std::move(body));
}

// Both href and props are pasted in unescaped, so callers must pass fragments that are already
// valid XML. Each response carries a single propstat with a 200 status.
std::string response_xml(const std::string& href, const std::string& props) {
  return "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop>" + props +
         "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
}

// The root element declares the d, cal, cs and x1 prefixes so fragments can use them freely. An
// empty `responses` gives a multistatus with no responses, which several tests use as a valid
// empty answer.
std::string multistatus_xml(const std::string& responses) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<d:multistatus xmlns:d=\"DAV:\" xmlns:cal=\"urn:ietf:params:xml:ns:caldav\" "
         "xmlns:cs=\"http://calendarserver.org/ns/\" xmlns:x1=\"http://apple.com/ns/ical/\">" +
         responses + "</d:multistatus>";
}

// Marks a response as a calendar collection. The list test shows that responses without this
// resourcetype are left out of the result.
const std::string kCalendarType = "<d:resourcetype><d:collection/><cal:calendar/></d:resourcetype>";

}  // namespace

// Every ampersand is escaped, including one that already starts an entity, so "&amp;" becomes
// "&amp;amp;". CR becomes "&#13;" while LF passes through unchanged.
TEST(DavRequestsTest, XmlEscapingReplacesTheAmpersandFirstAndNothingTwice) {
  std::string escaped;
  // The helper appends to its first argument rather than returning a new string.
  append_xml_escaped(escaped, "a & b < c > d \" e ' f &amp; g\r\n");
  EXPECT_EQ(escaped, "a &amp; b &lt; c &gt; d &quot; e &apos; f &amp;amp; g&#13;\n");
}

TEST(DavRequestsTest, BodiesAreExactlyTheWireTexts) {
  // These byte lengths pin the exact wire text, so any whitespace change in the body constants
  // fails here.
  EXPECT_EQ(kPrincipalQuery.size(), 206u);
  EXPECT_EQ(kCalendarHomeQuery.size(), 162u);
  EXPECT_EQ(kCollectionQuery.size(), 430u);
  EXPECT_EQ(kEntityTagQuery.size(), 265u);
  EXPECT_EQ(kFullQuery.size(), 283u);
  EXPECT_EQ(kMultigetPrefix.size(), 166u);
  EXPECT_EQ(kEntityTagQuery,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<c:calendar-query xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">\n"
            "  <d:prop><d:getetag/></d:prop>\n"
            "  <c:filter><c:comp-filter name=\"VCALENDAR\"><c:comp-filter name=\"VTODO\"/></c:comp-filter></c:filter>\n"
            "</c:calendar-query>");
  // Every fixed body shares one shape: LF line endings only, no trailing newline, and a leading
  // XML declaration. `rfind(..., 0)` with a start position of 0 checks for a prefix.
  for (std::string_view body : {kPrincipalQuery, kCalendarHomeQuery, kCollectionQuery, kEntityTagQuery, kFullQuery}) {
    EXPECT_EQ(body.find('\r'), std::string_view::npos);
    EXPECT_NE(body.back(), '\n');
    EXPECT_EQ(body.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", 0), 0u);
  }

  // Hrefs go through the same escaping as text, while percent sequences are left alone. Each href
  // sits on its own line with a two-space indent, and the closing tag follows the last one.
  EXPECT_EQ(multiget_body({"/cal/a&b.ics", "/cal/<\"x'>\r.ics", "/cal/%20c.ics"}),
            std::string(kMultigetPrefix) +
                "  <d:href>/cal/a&amp;b.ics</d:href>\n"
                "  <d:href>/cal/&lt;&quot;x&apos;&gt;&#13;.ics</d:href>\n"
                "  <d:href>/cal/%20c.ics</d:href>\n"
                "</c:calendar-multiget>");
  // An empty href list still yields a complete body: the prefix followed directly by the closing
  // tag.
  EXPECT_EQ(multiget_body({}), std::string(kMultigetPrefix) + "</c:calendar-multiget>");
}

// A single handler answers every request with an empty multistatus. Each call therefore succeeds,
// and the recorded requests can be compared by position.
TEST(DavRequestsTest, RequestsSendTheirMethodDepthAndBody) {
  ScriptedHttpServer server([](const ServedRequest&) { return multistatus(multistatus_xml("")); });
  auto client = client_for(server);
  const Url url = url_of(server.url("/dav.php/calendars/alice/tasks/"));
  ASSERT_TRUE(find_principal(*client, url).ok());
  ASSERT_TRUE(find_calendar_home(*client, url).ok());
  ASSERT_TRUE(list_calendars(*client, url).ok());
  ASSERT_TRUE(list_object_etags(*client, url).ok());
  ASSERT_TRUE(fetch_objects(*client, url, {"/a.ics"}).ok());
  struct Expected {
    std::string method, depth;
    std::string body;
  };
  // Entries must follow the call order above, because `requests()` returns requests in arrival
  // order. The discovery PROPFINDs use depth 0, while the listing and both REPORTs use depth 1.
  const Expected expected[] = {
      {"PROPFIND", "0", std::string(kPrincipalQuery)},  {"PROPFIND", "0", std::string(kCalendarHomeQuery)},
      {"PROPFIND", "1", std::string(kCollectionQuery)}, {"REPORT", "1", std::string(kEntityTagQuery)},
      {"REPORT", "1", multiget_body({"/a.ics"})},
  };
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), std::size(expected));
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].method, expected[i].method) << i;
    EXPECT_EQ(requests[i].header("Depth"), expected[i].depth) << i;
    EXPECT_EQ(requests[i].header("Content-Type"), "application/xml; charset=utf-8") << i;
    EXPECT_EQ(requests[i].body, expected[i].body) << i;
    // The target is the path of the url passed to each call, not the client's base "/".
    EXPECT_EQ(requests[i].target, "/dav.php/calendars/alice/tasks/") << i;
  }
}

// A 200 reply is an HTTP error even when its body is a valid multistatus. A 207 reply whose root
// is not multistatus gives an unexpected error that names the root element. Other statuses give an
// HTTP error carrying the reason phrase.
TEST(DavRequestsTest, MultistatusRequestAcceptsOnly207) {
  struct Case {
    ScriptedReply reply;
    CoreError error;
  };
  const std::vector<Case> cases = {
      {ScriptedReply::answer(200, {}, multistatus_xml("")), CoreError::http(200, "OK")},
      {ScriptedReply::answer(207, {}, "<d:error xmlns:d=\"DAV:\"/>"),
       CoreError::unexpected("expected multistatus, got <error>")},
      {ScriptedReply::answer(404, {}, "<html/>"), CoreError::http(404, "Not Found")},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh server, so `requests()` and the handler never carry over. Capturing
    // `c` by reference holds because the server is used only within the iteration.
    ScriptedHttpServer server([&](const ServedRequest&) { return c.reply; });
    auto client = client_for(server);
    EXPECT_EQ(failure_of(list_calendars(*client, url_of(server.url("/home/")))), c.error) << c.reply.status;
  }
  // find_principal lets every status through to its caller.
  ScriptedHttpServer server([](const ServedRequest&) { return ScriptedReply::answer(404, {}, "gone"); });
  // Instead of failing, `find_principal` returns the raw response, so a 404 reads as an ok value
  // whose status is 404.
  EXPECT_EQ(ok_value(find_principal(*client_for(server), url_of(server.url("/")))).status, 404);
}

TEST(DavRequestsTest, ListCalendarsReadsEachCollection) {
  // Six responses go in and four calendars are expected out. The home (a collection only) and the
  // inbox (no resourcetype) are dropped.
  const std::string body = multistatus_xml(
      // The calendar home itself and a plain collection are not calendars.
      response_xml("/dav.php/calendars/alice/", "<d:resourcetype><d:collection/></d:resourcetype>") +
      response_xml("/dav.php/calendars/alice/inbox/", "<d:displayname>Inbox</d:displayname>") +
      response_xml(
          "/dav.php/calendars/alice/tasks/",
          kCalendarType +
              "<d:displayname>Tasks</d:displayname><cs:getctag>ctag-1</cs:getctag>"
              "<d:sync-token>sync-1</d:sync-token>"
              "<cal:supported-calendar-component-set><cal:comp name=\"VTODO\"/></cal:supported-calendar-component-set>"
              "<x1:calendar-color>#3b82f6ff</x1:calendar-color><x1:calendar-order>+5</x1:calendar-order>"
              "<d:current-user-privilege-set><d:privilege><d:read/></d:privilege>"
              "<d:privilege><d:write-content/></d:privilege></d:current-user-privilege-set>") +
      response_xml(
          "http://127.0.0.1/dav.php/calendars/alice/my%20events/?x=1",
          kCalendarType +
              "<d:displayname>  </d:displayname><d:sync-token>sync-2</d:sync-token>"
              "<cal:supported-calendar-component-set><cal:comp name=\"vevent\"/></cal:supported-calendar-component-set>"
              "<x1:calendar-color>#ef4444</x1:calendar-color><x1:calendar-order>-3</x1:calendar-order>"
              "<d:current-user-privilege-set><d:privilege><d:read/></d:privilege></d:current-user-privilege-set>") +
      response_xml("/shared/",
                   kCalendarType +
                       "<x1:calendar-color>red</x1:calendar-color><x1:calendar-order>1.5</x1:calendar-order>"
                       "<cal:supported-calendar-component-set/><d:current-user-privilege-set/>") +
      response_xml(
          "/", kCalendarType +
                   "<x1:calendar-color>abcdefghi</x1:calendar-color>"
                   "<x1:calendar-order>99999999999999999999</x1:calendar-order>"
                   "<d:current-user-privilege-set><d:privilege><d:all/></d:privilege></d:current-user-privilege-set>"));
  // The handler captures `body` by reference, which stays valid because `body` outlives the server
  // in this scope.
  ScriptedHttpServer server([&](const ServedRequest&) { return multistatus(body); });
  const auto calendars = ok_value(list_calendars(*client_for(server), url_of(server.url("/dav.php/calendars/alice/"))));

  RemoteCalendar tasks;
  // Expected hrefs are paths only: the scheme, host and query of the fourth response are dropped,
  // while its percent-encoding stays.
  tasks.href = "/dav.php/calendars/alice/tasks/";
  tasks.name = "Tasks";
  // Colours come back uppercased, and a trailing "ff" alpha is removed: "#3b82f6ff" becomes
  // "#3B82F6", "#ef4444" becomes "#EF4444", and even "red" becomes "RED".
  tasks.color = "#3B82F6";
  // Orders "+5" and "-3" parse to 5 and -3. The shared calendar's "1.5" and the root's
  // twenty-digit value leave order unset.
  tasks.order = 5;
  tasks.ctag = "ctag-1";
  tasks.sync_token = "sync-1";
  tasks.todo = true;
  tasks.events = false;
  tasks.read_only = false;
  RemoteCalendar events;
  events.href = "/dav.php/calendars/alice/my%20events/";
  // A blank displayname falls back to the last path segment, still percent-encoded. The root href
  // "/" has no segment, so its name is empty.
  events.name = "my%20events";
  events.color = "#EF4444";
  events.order = -3;
  // With no ctag in the reply, the expected ctag is the sync token, "sync-2".
  events.ctag = "sync-2";
  events.sync_token = "sync-2";
  events.todo = false;
  events.events = true;
  // A privilege set holding only read makes the calendar read-only, and so does an empty set.
  // Write-content on the tasks calendar keeps it writable.
  events.read_only = true;
  RemoteCalendar shared;
  shared.href = "/shared/";
  shared.name = "shared";
  shared.color = "RED";
  shared.todo = false;
  shared.events = false;
  shared.read_only = true;
  RemoteCalendar root;
  root.href = "/";
  root.name = "";
  root.color = "ABCDEFGHI";
  ASSERT_EQ(calendars.size(), 4u);
  EXPECT_EQ(calendars[0], tasks);
  EXPECT_EQ(calendars[1], events);
  EXPECT_EQ(calendars[2], shared);
  EXPECT_EQ(calendars[3], root);
}

TEST(DavRequestsTest, SupportsComponentLooksAtTheFirstNameAttribute) {
  // Parses a one-response multistatus and returns that response's props, or no props if parsing
  // fails or yields nothing.
  auto props_of = [](const std::string& set) {
    auto parsed = parse_multistatus(multistatus_xml(response_xml("/c/", set)));
    return parsed.ok() && !parsed->empty() ? parsed->front().props : std::vector<Element>{};
  };
  // With no component set at all, VTODO counts as supported.
  EXPECT_TRUE(supports_component(props_of(""), "VTODO"));
  // An empty set supports nothing.
  EXPECT_FALSE(supports_component(props_of("<cal:supported-calendar-component-set/>"), "VTODO"));
  // The name match ignores case, and a non-matching comp listed before it does not stop the match.
  EXPECT_TRUE(supports_component(
      props_of("<cal:supported-calendar-component-set><cal:comp name=\"VEVENT\"/><cal:comp name=\"vtodo\"/>"
               "</cal:supported-calendar-component-set>"),
      "VTODO"));
  // A comp element in the DAV namespace instead of the caldav namespace is not counted.
  EXPECT_FALSE(supports_component(
      props_of("<cal:supported-calendar-component-set><d:comp name=\"VTODO\"/></cal:supported-calendar-component-set>"),
      "VTODO"));
}

// Whitespace around the etag is trimmed, and entities in calendar data are decoded. In text
// content CRLF ends up as LF, while the CDATA section keeps its CRLF.
TEST(DavRequestsTest, FetchedObjectsKeepTheirDataAsReceived) {
  const std::string body = multistatus_xml(
      response_xml("/cal/a.ics",
                   "<d:getetag> \"e-a\" </d:getetag>"
                   "<cal:calendar-data>BEGIN:VCALENDAR\r\nX:a &amp; b\r\nEND:VCALENDAR\r\n</cal:calendar-data>") +
      response_xml("/cal/gone.ics", "<d:getetag>\"e-g\"</d:getetag>") +
      response_xml("https://h.example/cal/b%20c.ics",
                   "<cal:calendar-data><![CDATA[BEGIN:VCALENDAR\r\n]]></cal:calendar-data>"));
  ScriptedHttpServer server([&](const ServedRequest&) { return multistatus(body); });
  // Only "/cal/a.ics" is requested, yet two objects come back: results follow the response hrefs,
  // not the request list.
  const auto objects = ok_value(fetch_objects(*client_for(server), url_of(server.url("/cal/")), {"/cal/a.ics"}));
  // The response without calendar data ("gone.ics") is dropped. An object without an etag keeps a
  // nullopt tag, and an absolute href is cut down to its path.
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0], (FetchedObject{"/cal/a.ics", "BEGIN:VCALENDAR\nX:a & b\nEND:VCALENDAR\n", "\"e-a\""}));
  EXPECT_EQ(objects[1], (FetchedObject{"/cal/b%20c.ics", "BEGIN:VCALENDAR\r\n", std::nullopt}));
}

TEST(DavRequestsTest, MultigetInChunks) {
  std::vector<std::string> hrefs;
  // 250 hrefs split into chunks of 100 make three requests, of sizes 100, 100 and 50.
  for (int i = 0; i < 250; ++i) hrefs.push_back("/cal/" + std::to_string(i) + ".ics");
  ScriptedHttpServer server([](const ServedRequest& r) {
    // Answer every href of the request with a small object.
    std::string responses;
    std::size_t pos = 0;
    // Scans the request body for href elements. The offset 8 is the length of "<d:href>", and
    // restarting from the closing tag moves the search forward.
    while ((pos = r.body.find("<d:href>", pos)) != std::string::npos) {
      const auto end = r.body.find("</d:href>", pos);
      const std::string href = r.body.substr(pos + 8, end - pos - 8);
      responses +=
          response_xml(href, "<d:getetag>\"1\"</d:getetag><cal:calendar-data>" + href + "</cal:calendar-data>");
      pos = end;
    }
    return multistatus(multistatus_xml(responses));
  });
  const auto objects = ok_value(fetch_objects_in_chunks(*client_for(server), url_of(server.url("/cal/")), hrefs));
  ASSERT_EQ(objects.size(), hrefs.size());
  for (std::size_t i = 0; i < hrefs.size(); ++i) EXPECT_EQ(objects[i].ics, hrefs[i]);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  // The first chunk is hrefs[0, 100), and the last chunk holds the remaining 50.
  EXPECT_EQ(requests[0].body, multiget_body({hrefs.begin(), hrefs.begin() + 100}));
  EXPECT_EQ(requests[2].body, multiget_body({hrefs.begin() + 200, hrefs.end()}));

  // A failing chunk stops the run.
  server.set_handler([](const ServedRequest&) { return ScriptedReply::answer(500); });
  EXPECT_EQ(failure_of(fetch_objects_in_chunks(*client_for(server), url_of(server.url("/cal/")), hrefs)),
            CoreError::http(500, "Internal Server Error"));
}

// A single `fetch_objects` call does not chunk: all 5000 hrefs go out in one request, and the
// whole large reply must be parsed.
TEST(DavRequestsTest, LargeMultigetIsReadWhole) {
  constexpr int kObjects = 5000;
  std::vector<std::string> hrefs;
  std::string responses;
  for (int i = 0; i < kObjects; ++i) {
    hrefs.push_back("/cal/task-" + std::to_string(i) + ".ics");
    responses += response_xml(
        hrefs.back(), "<d:getetag>\"" + std::to_string(i) +
                          "\"</d:getetag><cal:calendar-data>"
                          "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:" +
                          std::to_string(i) + "\r\nSUMMARY:Task\r\nEND:VTODO\r\nEND:VCALENDAR\r\n</cal:calendar-data>");
  }
  const std::string body = multistatus_xml(responses);
  ScriptedHttpServer server([&](const ServedRequest&) { return multistatus(body); });
  const auto objects = ok_value(fetch_objects(*client_for(server), url_of(server.url("/cal/")), hrefs));
  ASSERT_EQ(objects.size(), static_cast<std::size_t>(kObjects));
  // Checking the last object shows that parsing reached the end of the roughly megabyte-sized
  // body.
  EXPECT_EQ(objects[4999].href, "/cal/task-4999.ics");
  EXPECT_EQ(objects[4999].etag, "\"4999\"");
  EXPECT_EQ(server.requests()[0].body, multiget_body(hrefs));
}

TEST(DavRequestsTest, PutAndDeleteOutcomes) {
  struct Case {
    std::string name;
    ScriptedReply reply;
    // When put is none, the case expects `error` for both calls instead of an outcome.
    std::optional<PutOutcome> put;     // none: the error below
    std::optional<PutOutcome> remove;  // none: the error below
    std::optional<CoreError> error;
  };
  // Put and delete get the same reply per case. A 201 ETag becomes the stored tag for put, but
  // delete never reports one. A tag with non-ASCII bytes is dropped. 404 and 410 map to gone, and
  // 412 maps to precondition failed. 403 and 302 are HTTP errors, so a redirect is not followed.
  const std::vector<Case> cases = {
      {"created with tag", ScriptedReply::answer(201, {{"ETag", "\"abc\""}}), PutOutcome::stored("\"abc\""),
       PutOutcome::stored(std::nullopt), std::nullopt},
      {"no content", ScriptedReply::answer(204), PutOutcome::stored(std::nullopt), PutOutcome::stored(std::nullopt),
       std::nullopt},
      {"tag beyond ASCII", ScriptedReply::answer(200, {{"ETag", "\"\xC3\xA9\""}}), PutOutcome::stored(std::nullopt),
       PutOutcome::stored(std::nullopt), std::nullopt},
      {"not found", ScriptedReply::answer(404), PutOutcome::gone(), PutOutcome::gone(), std::nullopt},
      {"gone", ScriptedReply::answer(410), PutOutcome::gone(), PutOutcome::gone(), std::nullopt},
      {"precondition", ScriptedReply::answer(412), PutOutcome::precondition_failed(), PutOutcome::precondition_failed(),
       std::nullopt},
      {"forbidden", ScriptedReply::answer(403), std::nullopt, std::nullopt, CoreError::http(403, "Forbidden")},
      {"redirected", ScriptedReply::answer(302), std::nullopt, std::nullopt, CoreError::http(302, "Found")},
  };
  for (const auto& c : cases) {
    ScriptedHttpServer server([&](const ServedRequest&) { return c.reply; });
    auto client = client_for(server);
    const Url url = url_of(server.url("/cal/a.ics"));
    auto put = put_object(*client, url, "BEGIN:VCALENDAR\r\n", Precondition::unconditional());
    // Both calls hit the same scripted server, and the reply does not depend on the method.
    auto removed = delete_object(*client, url, std::nullopt);
    if (c.put) {
      EXPECT_EQ(ok_value(put), *c.put) << c.name;
      EXPECT_EQ(ok_value(removed), *c.remove) << c.name;
    } else {
      EXPECT_EQ(failure_of(put), *c.error) << c.name;
      EXPECT_EQ(failure_of(removed), *c.error) << c.name;
    }
  }
}

// If-None-Match sends "*". If-Match carries the given tag verbatim, including a weak prefix and a
// space. An unconditional PUT sends neither header.
TEST(DavRequestsTest, PreconditionsBecomeHeaders) {
  ScriptedHttpServer server([](const ServedRequest&) { return ScriptedReply::answer(204); });
  auto client = client_for(server);
  const Url url = url_of(server.url("/cal/a.ics"));
  // The body includes UTF-8 bytes to check that PUT sends it byte for byte.
  const std::string ics = "BEGIN:VCALENDAR\r\nSUMMARY:caf\xC3\xA9\r\nEND:VCALENDAR\r\n";
  ASSERT_TRUE(put_object(*client, url, ics, Precondition::if_none_match()).ok());
  ASSERT_TRUE(put_object(*client, url, ics, Precondition::if_match("W/\"tag 1\"")).ok());
  ASSERT_TRUE(put_object(*client, url, ics, Precondition::unconditional()).ok());
  ASSERT_TRUE(delete_object(*client, url, std::string("\"t2\"")).ok());
  ASSERT_TRUE(delete_object(*client, url, std::nullopt).ok());
  const auto r = server.requests();
  ASSERT_EQ(r.size(), 5u);
  // Indices 0 to 2 are the three PUTs. None of them sends a Depth header.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r[i].method, "PUT");
    EXPECT_EQ(r[i].body, ics);
    EXPECT_EQ(r[i].header("Content-Type"), "text/calendar; charset=utf-8");
    EXPECT_FALSE(r[i].has_header("Depth"));
  }
  EXPECT_EQ(r[0].header("If-None-Match"), "*");
  EXPECT_FALSE(r[0].has_header("If-Match"));
  EXPECT_EQ(r[1].header("If-Match"), "W/\"tag 1\"");
  EXPECT_FALSE(r[2].has_header("If-Match"));
  EXPECT_FALSE(r[2].has_header("If-None-Match"));
  // A DELETE given an etag sends it as If-Match, and sends no body and no Content-Type.
  EXPECT_EQ(r[3].method, "DELETE");
  EXPECT_EQ(r[3].header("If-Match"), "\"t2\"");
  EXPECT_TRUE(r[3].body.empty());
  EXPECT_FALSE(r[3].has_header("Content-Type"));
  EXPECT_FALSE(r[4].has_header("If-Match"));
}

TEST(DavRequestsTest, GetObjectAnswersTheCopyOrNone) {
  struct Case {
    std::string name;
    ScriptedReply reply;
    // The outer optional being none means the case expects an error. An empty inner optional means
    // an ok result with no object.
    std::optional<std::optional<FetchedObject>> copy;  // none: the error below
    std::optional<CoreError> error;
  };
  const std::string ics = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
  // On a 200 reply, the href is the request path with its percent-encoding kept, the body is kept
  // verbatim, and the etag comes from the ETag header or is nullopt. 404 and 410 give no object,
  // and other statuses give errors.
  const std::vector<Case> cases = {
      {"found", ScriptedReply::answer(200, {{"ETag", "\"e1\""}, {"Content-Type", "text/calendar"}}, ics),
       std::optional<FetchedObject>(FetchedObject{"/cal/a%20b.ics", ics, "\"e1\""}), std::nullopt},
      {"found without tag", ScriptedReply::answer(200, {}, ics),
       std::optional<FetchedObject>(FetchedObject{"/cal/a%20b.ics", ics, std::nullopt}), std::nullopt},
      {"not found", ScriptedReply::answer(404), std::optional<FetchedObject>(), std::nullopt},
      {"gone", ScriptedReply::answer(410), std::optional<FetchedObject>(), std::nullopt},
      {"unavailable", ScriptedReply::answer(503), std::nullopt, CoreError::http(503, "Service Unavailable")},
      {"forbidden", ScriptedReply::answer(403), std::nullopt, CoreError::http(403, "Forbidden")},
  };
  for (const auto& c : cases) {
    ScriptedHttpServer server([&](const ServedRequest&) { return c.reply; });
    auto client = client_for(server);
    auto got = get_object(*client, url_of(server.url("/cal/a%20b.ics")));
    if (c.copy) {
      EXPECT_EQ(ok_value(got), *c.copy) << c.name;
    } else {
      EXPECT_EQ(failure_of(got), *c.error) << c.name;
    }
    // Exactly one GET is recorded per case, so a 503 is not retried.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].target, "/cal/a%20b.ics");
  }
}

TEST(DavRequestsTest, FindObjectsByUidAsksForThatUidOnly) {
  ScriptedHttpServer server([](const ServedRequest&) {
    return multistatus(multistatus_xml(response_xml(
        "/cal/x.ics", "<d:getetag>\"t\"</d:getetag><cal:calendar-data>BEGIN:VCALENDAR</cal:calendar-data>")));
  });
  auto client = client_for(server);
  // The uid is XML-escaped inside a text-match with octet collation. The filter nests VTODO inside
  // VCALENDAR and asks for etags and calendar data.
  auto found = find_objects_by_uid(*client, url_of(server.url("/cal/")), "a<b&c");
  EXPECT_EQ(ok_value(found), (std::vector<FetchedObject>{{"/cal/x.ics", "BEGIN:VCALENDAR", "\"t\""}}));
  const auto r = server.requests();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].method, "REPORT");
  EXPECT_EQ(r[0].header("Depth"), "1");
  EXPECT_EQ(r[0].body,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<c:calendar-query xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">\n"
            "  <d:prop><d:getetag/><c:calendar-data/></d:prop>\n"
            "  <c:filter><c:comp-filter name=\"VCALENDAR\"><c:comp-filter name=\"VTODO\">"
            "<c:prop-filter name=\"UID\"><c:text-match collation=\"i;octet\">a&lt;b&amp;c</c:text-match>"
            "</c:prop-filter></c:comp-filter></c:comp-filter></c:filter>\n</c:calendar-query>");
}

// The members changed since a sync token: written ones with their tags and removed ones alike, as
// paths; a token the server no longer knows is its refusal.
TEST(DavRequestsTest, MembersChangedSinceListsWrittenAndRemovedMembers) {
  ScriptedHttpServer server([](const ServedRequest& request) {
    // The handler matches the escaped form, so a hit proves the token was escaped in the request
    // body.
    if (request.body.find("old&amp;token") != std::string::npos) {
      return ScriptedReply::answer(403, {{"Content-Type", "application/xml"}},
                                   "<d:error xmlns:d=\"DAV:\"><d:valid-sync-token/></d:error>");
    }
    // The written member carries a propstat, and the removed member has only a 404 status. Both
    // are expected as paths, and the absolute href is cut down to its path. The top-level sync
    // token is not part of the returned list.
    return multistatus(
        multistatus_xml(response_xml("/cal/written.ics", "<d:getetag>\"t\"</d:getetag>") +
                        "<d:response><d:href>http://h.example/cal/removed.ics</d:href>"
                        "<d:status>HTTP/1.1 404 Not Found</d:status></d:response><d:sync-token>s-2</d:sync-token>"));
  });
  auto client = client_for(server);
  auto changed = members_changed_since(*client, url_of(server.url("/cal/")), "s-1");
  EXPECT_EQ(ok_value(changed), (std::vector<std::string>{"/cal/written.ics", "/cal/removed.ics"}));
  const auto r = server.requests();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].method, "REPORT");
  // The sync-collection REPORT uses depth 0 with sync-level 1.
  EXPECT_EQ(r[0].header("Depth"), "0");
  EXPECT_EQ(r[0].body,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<d:sync-collection xmlns:d=\"DAV:\">\n"
            "  <d:sync-token>s-1</d:sync-token>\n"
            "  <d:sync-level>1</d:sync-level>\n"
            "  <d:prop><d:getetag/></d:prop>\n"
            "</d:sync-collection>");

  // A 403 with a valid-sync-token error body surfaces as an HTTP error with status 403. Only kind
  // and status are checked.
  auto refused = members_changed_since(*client, url_of(server.url("/cal/")), "old&token");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, CoreError::Kind::Http);
  EXPECT_EQ(refused.error().status, 403);
}

TEST(DavRequestsTest, HrefAndColourRules) {
  struct PathCase {
    std::string href, path;
  };
  // `href_path` drops scheme, host, query and fragment, resolves "." and "..", and percent-encodes
  // a space. Relative and empty hrefs are returned unchanged.
  const PathCase paths[] = {
      {"https://h.example/dav.php/calendars/u/work/?sync=1#f", "/dav.php/calendars/u/work/"},
      {"/dav.php/calendars/u/work/", "/dav.php/calendars/u/work/"},
      {"http://h.example/a/./b/../c d", "/a/c%20d"},
      {"relative/x.ics", "relative/x.ics"},
      {"", ""},
  };
  for (const auto& c : paths) EXPECT_EQ(href_path(c.href), c.path) << c.href;

  struct KeyCase {
    std::string href, key;
  };
  // `href_key` percent-decodes and strips trailing slashes. A decoded byte that is not valid UTF-8
  // becomes the U+FFFD replacement character, while a malformed escape such as "%zz" stays
  // literal. "/" reduces to an empty key.
  const KeyCase keys[] = {
      {"/cal/a%20b/", "/cal/a b"},
      {"/cal/a b", "/cal/a b"},
      {"/cal/x.ics//", "/cal/x.ics"},
      {"/cal/caf%C3%A9.ics", "/cal/caf\xC3\xA9.ics"},
      {"/cal/%FF%zz", "/cal/\xEF\xBF\xBD%zz"},
      {"/", ""},
  };
  for (const auto& c : keys) EXPECT_EQ(href_key(c.href), c.key) << c.href;
  // Encoding and trailing slashes do not affect keys, so both spellings name the same collection.
  EXPECT_EQ(href_key("/dav.php/calendars/u/my%20list/"), href_key("/dav.php/calendars/u/my list"));

  struct ColourCase {
    std::string in, out;
  };
  // `server_color` trims surrounding whitespace. A six-digit hex value is uppercased and gets an
  // "FF" alpha, eight-digit and three-digit values are kept as given, and names pass through
  // unchanged.
  const ColourCase colours[] = {
      {" #3b82f6 ", "#3B82F6FF"},
      {"#3b82f6ff", "#3b82f6ff"},
      {"blue", "blue"},
      {"\t#abc\n", "#abc"},
  };
  for (const auto& c : colours) EXPECT_EQ(server_color(c.in), c.out) << c.in;
}
