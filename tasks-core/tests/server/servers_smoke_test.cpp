// Checks that the test servers started by the fixtures answer as the CalDAV client expects:
// sign-in, discovery entry points, the two calendars and their properties, writes with
// preconditions, parallel requests. Uses libcurl's own authentication for now.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "test_servers.hpp"
#include "text/text.hpp"

using namespace tasks_core;
using namespace tasks_core::test;

namespace {

// Headers are kept as raw text; header() searches them line by line.
struct Reply {
  long status = 0;
  std::string headers;
  std::string body;
  std::string error;
};

size_t append(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// as_user signs in with libcurl's own authentication; wrong_password uses the right user name with
// a password one character longer; anonymous sends no credentials.
enum class SignIn { as_user, anonymous, wrong_password };

struct Request {
  std::string method;
  std::string url;
  std::vector<std::string> headers;
  std::string body;
  SignIn sign_in = SignIn::as_user;
};

Reply send(const TestServer& server, const Request& request) {
  Reply reply;
  CURL* curl = curl_easy_init();
  if (!curl) {
    reply.error = "curl_easy_init failed";
    return reply;
  }
  curl_slist* headers = nullptr;
  // The caller's headers are appended first, and then the empty Expect header that stops libcurl
  // from adding "Expect: 100-continue".
  for (const auto& h : request.headers) headers = curl_slist_append(headers, h.c_str());
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, append);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
  // A PUT is given its body even when it is empty, so a zero-length upload is still sent with a
  // length of 0.
  if (!request.body.empty() || request.method == "PUT") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
  }
  // Only an "x" is added, so the user name stays right and only the password is wrong.
  const std::string password = server.password + (request.sign_in == SignIn::wrong_password ? "x" : "");
  if (request.sign_in != SignIn::anonymous) {
    // libcurl answers the challenge itself with the scheme named by the server details; a Digest
    // request therefore makes two exchanges, and both header blocks reach the header callback.
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, server.auth == "digest" ? CURLAUTH_DIGEST : CURLAUTH_BASIC);
    curl_easy_setopt(curl, CURLOPT_USERNAME, server.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
  }
  const CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK) reply.error = curl_easy_strerror(code);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  // Digest takes two exchanges: keep only the last answer's header block.
  const auto last = reply.headers.rfind("\r\nHTTP/");
  if (last != std::string::npos) reply.headers.erase(0, last + 2);
  return reply;
}

// Builds a Request from loose arguments; by default the request has no extra headers, no body, and
// signs in as the user.
Reply send(const TestServer& server, std::string method, std::string url, std::vector<std::string> headers = {},
           std::string body = "", SignIn sign_in = SignIn::as_user) {
  return send(server, Request{std::move(method), std::move(url), std::move(headers), std::move(body), sign_in});
}

const std::vector<std::string> kXml = {"Content-Type: application/xml; charset=utf-8"};
const std::vector<std::string> kIcal = {"Content-Type: text/calendar; charset=utf-8"};

// Takes the list by value, so it returns a copy with one more header and leaves kXml and kIcal
// unchanged.
std::vector<std::string> with(std::vector<std::string> headers, std::string extra) {
  headers.push_back(std::move(extra));
  return headers;
}

// The value of the last header field called `name` (case-insensitive), or "".
std::string header(const Reply& reply, std::string_view name) {
  std::string found;
  size_t pos = 0;
  while (pos < reply.headers.size()) {
    // The last line may lack its CRLF; it then runs to the end of the text.
    size_t end = reply.headers.find("\r\n", pos);
    if (end == std::string::npos) end = reply.headers.size();
    const std::string_view line(reply.headers.data() + pos, end - pos);
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && ascii_iequals(line.substr(0, colon), name)) {
      // Overwrites any earlier match, so a repeated field gives its last value.
      found = std::string(trim(line.substr(colon + 1)));
    }
    // Moves past the CRLF; after the last line this passes the end and ends the loop.
    pos = end + 2;
  }
  return found;
}

std::string url_path(const std::string& url) {
  const auto scheme_end = url.find("://");
  const auto slash = url.find('/', scheme_end == std::string::npos ? 0 : scheme_end + 3);
  return slash == std::string::npos ? "/" : url.substr(slash);
}

// The <response> element of `body` whose href is `href`, as text (the servers use different
// prefixes, so this looks for the closing tag's local name only).
std::string response_for(const std::string& body, const std::string& href) {
  // Looks for the href as element text, between ">" and "<", and cuts at the next "response>",
  // which matches the closing response tag whatever its namespace prefix. The result is "" when
  // the href is absent.
  const auto at = body.find(">" + href + "<");
  if (at == std::string::npos) return "";
  const auto end = body.find("response>", at);
  return body.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// A minimal iCalendar task with CRLF line ends and a fixed DTSTAMP; the UID doubles as the
// resource name in the tests.
std::string vtodo(const std::string& uid, const std::string& summary) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quorvel//Server tests//EN\r\nBEGIN:VTODO\r\nUID:" + uid +
         "\r\nDTSTAMP:20260101T090000Z\r\nSUMMARY:" + summary + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

// Asks for the calendar properties checked in the listing test: type, name, ctag, color, order and
// component set.
const std::string kPropfindHome =
    R"(<?xml version="1.0" encoding="utf-8"?>)"
    R"(<d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav" xmlns:cs="http://calendarserver.org/ns/")"
    R"( xmlns:ic="http://apple.com/ns/ical/"><d:prop><d:resourcetype/><d:displayname/><cs:getctag/>)"
    R"(<ic:calendar-color/><ic:calendar-order/><c:supported-calendar-component-set/></d:prop></d:propfind>)";

class ServerSmokeTest : public EachServerTest {};

TEST_P(ServerSmokeTest, RefusesRequestsWithoutTheRightCredentials) {
  const Reply anonymous = send(server, "PROPFIND", server.base_url, {"Depth: 0"}, "", SignIn::anonymous);
  ASSERT_EQ(anonymous.error, "");
  EXPECT_EQ(anonymous.status, 401);
  const std::string challenge = header(anonymous, "WWW-Authenticate");
  // The scheme must match the server details, compared without regard to case, and the realm must
  // appear quoted.
  EXPECT_TRUE(ascii_istarts_with(challenge, server.auth == "digest" ? "Digest " : "Basic ")) << challenge;
  EXPECT_NE(challenge.find("realm=\"" + server.realm + "\""), std::string::npos) << challenge;
  if (server.auth == "digest") {
    EXPECT_NE(challenge.find("qop=\"auth\""), std::string::npos) << challenge;
  }

  const Reply wrong = send(server, "PROPFIND", server.base_url, {"Depth: 0"}, "", SignIn::wrong_password);
  ASSERT_EQ(wrong.error, "");
  EXPECT_EQ(wrong.status, 401);
}

TEST_P(ServerSmokeTest, SignsInAndNamesThePrincipalAndCalendarHome) {
  const std::string body =
      R"(<?xml version="1.0" encoding="utf-8"?><d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">)"
      R"(<d:prop><d:current-user-principal/></d:prop></d:propfind>)";
  // Answered with the user's credentials; the principal is found by its path in the body, since a
  // server may give a path href instead of a full URL.
  const Reply principal = send(server, "PROPFIND", server.base_url, with(kXml, "Depth: 0"), body);
  ASSERT_EQ(principal.error, "");
  EXPECT_EQ(principal.status, 207) << principal.body;
  EXPECT_NE(principal.body.find(">" + url_path(server.principal_url) + "<"), std::string::npos) << principal.body;

  const std::string home_body =
      R"(<?xml version="1.0" encoding="utf-8"?><d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">)"
      R"(<d:prop><c:calendar-home-set/></d:prop></d:propfind>)";
  const Reply home = send(server, "PROPFIND", server.principal_url, with(kXml, "Depth: 0"), home_body);
  ASSERT_EQ(home.error, "");
  EXPECT_EQ(home.status, 207) << home.body;
  EXPECT_NE(home.body.find(">" + url_path(server.calendar_home_url) + "<"), std::string::npos) << home.body;
}

TEST_P(ServerSmokeTest, WellKnownAddressRedirectsToTheCalDavBase) {
  // libcurl follows no redirect unless told to, so the 301 itself comes back, and its Location may
  // be either the full base URL or just its path.
  const Reply reply = send(server, "GET", server.root_url + ".well-known/caldav", {}, "", SignIn::anonymous);
  ASSERT_EQ(reply.error, "");
  EXPECT_EQ(reply.status, 301);
  const std::string location = header(reply, "Location");
  EXPECT_TRUE(location == server.base_url || location == url_path(server.base_url)) << location;
}

TEST_P(ServerSmokeTest, ListsTheTaskAndEventCalendarsWithTheirProperties) {
  // Depth 1 lists the calendar home and its children, so both calendars come back in one body.
  const Reply reply = send(server, "PROPFIND", server.calendar_home_url, with(kXml, "Depth: 1"), kPropfindHome);
  ASSERT_EQ(reply.error, "");
  ASSERT_EQ(reply.status, 207) << reply.body;
  struct Case {
    std::string url, component, color, name;
  };
  const Case cases[] = {
      {server.tasks_url, "VTODO", "#3b82f6ff", "Tasks"},
      {server.events_url, "VEVENT", "#ef4444ff", "Events"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const std::string response = response_for(reply.body, url_path(c.url));
    ASSERT_FALSE(response.empty()) << reply.body;
    // The component set names its component in a name attribute, such as name="VTODO" for the task
    // calendar.
    EXPECT_NE(response.find("name=\"" + c.component + "\""), std::string::npos) << response;
    EXPECT_NE(response.find(">" + c.color + "<"), std::string::npos) << response;
    EXPECT_NE(response.find(">" + c.name + "<"), std::string::npos) << response;
    // Only the closing tag's local name is searched, since the servers use different namespace
    // prefixes.
    EXPECT_NE(response.find("getctag>"), std::string::npos) << response;
    EXPECT_NE(response.find("calendar-order>"), std::string::npos) << response;
  }
}

TEST_P(ServerSmokeTest, StoresATaskUnderPreconditions) {
  const std::string url = server.tasks_url + "smoke-put.ics";
  const std::string data = vtodo("smoke-put", "Water the plants");
  // If-None-Match: * allows the PUT only when nothing is stored at the URL, so the first PUT
  // creates the resource (201) and the repeat below must fail with 412.
  const Reply created = send(server, "PUT", url, with(kIcal, "If-None-Match: *"), data);
  ASSERT_EQ(created.error, "");
  ASSERT_EQ(created.status, 201) << created.body;
  const std::string etag = header(created, "ETag");
  ASSERT_FALSE(etag.empty()) << created.headers;

  const Reply again = send(server, "PUT", url, with(kIcal, "If-None-Match: *"), data);
  EXPECT_EQ(again.status, 412);

  const Reply read = send(server, "GET", url);
  EXPECT_EQ(read.status, 200);
  EXPECT_NE(read.body.find("SUMMARY:Water the plants"), std::string::npos) << read.body;

  // A DELETE whose If-Match does not match the stored ETag must fail; the ETag from the create
  // must succeed, after which a GET finds nothing.
  const Reply stale_delete = send(server, "DELETE", url, {"If-Match: \"stale\""});
  EXPECT_EQ(stale_delete.status, 412);
  const Reply deleted = send(server, "DELETE", url, {"If-Match: " + etag});
  EXPECT_TRUE(deleted.status == 200 || deleted.status == 204) << deleted.status;
  EXPECT_EQ(send(server, "GET", url).status, 404);
}

// sabre/dav (so Baikal) enforces a calendar's supported component set; Radicale stores
// whatever it is given, so the client can never count on the server to refuse.
TEST_P(ServerSmokeTest, EnforcesTheEventCalendarsComponentSetOnlyOnBaikal) {
  const Reply reply =
      send(server, "PUT", server.events_url + "smoke-wrong-kind.ics", kIcal, vtodo("smoke-wrong-kind", "Not an event"));
  ASSERT_EQ(reply.error, "");
  // The same PUT is expected to be refused with 403 on the "baikal" server and stored with 201 on
  // the other.
  EXPECT_EQ(reply.status, server.name == "baikal" ? 403 : 201) << reply.body;
}

TEST_P(ServerSmokeTest, AnswersParallelRequests) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 5;
  // Each thread pushes only into its own vector, so the threads need no lock; every resource name
  // holds the thread and the turn, so no two PUTs write the same resource.
  std::vector<std::vector<long>> statuses(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        const std::string uid = "smoke-parallel-" + std::to_string(t) + "-" + std::to_string(i);
        statuses[t].push_back(
            send(server, "PUT", server.tasks_url + uid + ".ics", kIcal, vtodo(uid, "Parallel " + uid)).status);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    // Every PUT must create a new resource: five 201 answers per thread.
    EXPECT_EQ(statuses[t], std::vector<long>(kPerThread, 201)) << "thread " << t;
  }
}

std::string server_name(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(Servers, ServerSmokeTest, ::testing::Values("baikal", "radicale"), server_name);

// The details file: complete ones are read, broken ones give a reason, never a crash.
TEST(ServerInfoTest, ReadsDetailsAndExplainsBrokenFiles) {
  // The process id in the folder name keeps runs of the test from sharing one folder.
  const auto dir = std::filesystem::temp_directory_path() / ("quorvel-server-info-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The password holds "=" and a space, and its line ends in CRLF; the expected value "a=b c"
  // needs a split at the first "=" and no trailing CR.
  const std::string complete =
      "DAV_SERVER=baikal\nDAV_ROOT_URL=http://127.0.0.1:1/\nDAV_BASE_URL=http://127.0.0.1:1/dav.php/\n"
      "DAV_AUTH=digest\nDAV_REALM=BaikalDAV\nDAV_USER=tester\nDAV_PASSWORD=a=b c\r\n"
      "DAV_PRINCIPAL_URL=http://127.0.0.1:1/dav.php/principals/tester/\n"
      "DAV_CALENDAR_HOME_URL=http://127.0.0.1:1/dav.php/calendars/tester/\n"
      "DAV_TASKS_URL=http://127.0.0.1:1/dav.php/calendars/tester/tasks/\n"
      "DAV_EVENTS_URL=http://127.0.0.1:1/dav.php/calendars/tester/events/\nDAV_DATA_DIR=/tmp/x\nDAV_PID=1\n";
  struct Case {
    std::string label;
    std::optional<std::string> content;  // nullopt: no file at all
    std::string problem;                 // "" when the file is good
  };
  // The edits use exact lengths: 12 characters of "DAV_PASSWORD" become "DAV_PASSWORX", the 17
  // characters of "DAV_SERVER=baikal" become a line naming the other server, and the 7 characters
  // of "=digest" become "=ntlm".
  const Case cases[] = {
      {"complete", complete, ""},
      {"missing", std::nullopt, "cannot read"},
      {"no password", std::string(complete).replace(complete.find("DAV_PASSWORD"), 12, "DAV_PASSWORX"),
       "DAV_PASSWORD is missing"},
      {"other server", std::string(complete).replace(0, 17, "DAV_SERVER=radicale"), "a radicale server"},
      {"odd auth", std::string(complete).replace(complete.find("=digest"), 7, "=ntlm"), "DAV_AUTH"},
      {"bad line", complete + "garbage\n", "not a KEY=VALUE line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = (dir / "server.env").string();
    // The file is removed each round, so the "missing" case truly finds no file.
    std::filesystem::remove(path);
    if (c.content) std::ofstream(path, std::ios::binary) << *c.content;
    // The second argument is the server name the caller wants; a file naming a different server is
    // refused with a reason.
    const ServerLookup lookup = read_server_info(path, "baikal");
    if (c.problem.empty()) {
      ASSERT_TRUE(lookup.server) << lookup.problem;
      EXPECT_EQ(lookup.server->password, "a=b c");
      EXPECT_EQ(lookup.server->base_url, "http://127.0.0.1:1/dav.php/");
      EXPECT_EQ(lookup.server->tasks_url, "http://127.0.0.1:1/dav.php/calendars/tester/tasks/");
      // The result also records which file the details came from.
      EXPECT_EQ(lookup.server->info_file, path);
    } else {
      EXPECT_FALSE(lookup.server);
      EXPECT_NE(lookup.problem.find(c.problem), std::string::npos) << lookup.problem;
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
