// The CalDAV requests against each real test server, through our own HTTP engine: listing the
// calendars, writing a task under preconditions, listing and fetching it, deleting it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/clock.hpp"
#include "dav/calendar_records.hpp"
#include "dav/requests.hpp"
#include "result_checks.hpp"
#include "test_servers.hpp"

using namespace tasks_core;
using namespace tasks_core::test;

namespace {

// A URL that does not parse records a failure naming it and yields a default Url, so the test can
// go on to report later checks.
Url parse_url(const std::string& text) {
  auto url = Url::parse(text);
  EXPECT_TRUE(url.ok()) << text;
  return url.ok() ? *url : Url();
}

// Calendars are matched by href_key of the URL's path against each calendar's href, so forms that
// href_key treats as equal still match. The returned pointer points into the given vector, and
// nullptr means no match.
const RemoteCalendar* find_calendar(const std::vector<RemoteCalendar>& calendars, const std::string& url) {
  const std::string key = href_key(parse_url(url).path());
  for (const auto& c : calendars) {
    if (href_key(c.href) == key) return &c;
  }
  return nullptr;
}

// The uid and summary are inserted unescaped into CRLF-separated calendar text, so callers pass
// plain words.
std::string vtodo(const std::string& uid, const std::string& summary) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quorvel//Tests//EN\r\nBEGIN:VTODO\r\nUID:" + uid +
         "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + summary +
         "\r\nSTATUS:NEEDS-ACTION\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

class DavRequestsServerTest : public EachServerTest {
 protected:
  // On a failed build, the failure is recorded and nullptr is returned.
  std::shared_ptr<DavClient> client() {
    auto built = build_http_client(parse_url(server.calendar_home_url), {server.user, server.password}, false);
    EXPECT_TRUE(built.ok());
    return built.ok() ? *built : nullptr;
  }
};

}  // namespace

// The expected name, colour, order and component flags match each server's set-up calendars; the
// tasks calendar must also report a ctag.
TEST_P(DavRequestsServerTest, ListsTheCalendarsOfTheHome) {
  auto dav = client();
  const auto calendars = ok_value(list_calendars(*dav, parse_url(server.calendar_home_url)));
  const RemoteCalendar* tasks = find_calendar(calendars, server.tasks_url);
  const RemoteCalendar* events = find_calendar(calendars, server.events_url);
  ASSERT_NE(tasks, nullptr);
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(tasks->name, "Tasks");
  EXPECT_EQ(tasks->color, "#3B82F6");
  EXPECT_EQ(tasks->order, 1);
  EXPECT_TRUE(tasks->ctag.has_value());
  EXPECT_TRUE(tasks->todo);
  EXPECT_FALSE(tasks->events);
  EXPECT_FALSE(tasks->read_only);
  EXPECT_EQ(events->name, "Events");
  EXPECT_EQ(events->color, "#EF4444");
  EXPECT_EQ(events->order, 2);
  EXPECT_FALSE(events->todo);
  EXPECT_TRUE(events->events);
  // The calendar home itself is not a calendar.
  EXPECT_EQ(find_calendar(calendars, server.calendar_home_url), nullptr);
}

TEST_P(DavRequestsServerTest, WritesListsFetchesAndDeletesATask) {
  auto dav = client();
  // A fresh uid per run keeps repeated runs against the same server from colliding with earlier
  // objects.
  const std::string uid = "http-engine-" + uuid_v4(false);
  const Url collection = parse_url(server.tasks_url);
  auto object_url = collection.resolve(uid + ".ics");
  ASSERT_TRUE(object_url.ok());
  const std::string href = object_url->path();

  const auto before = ok_value(list_calendars(*dav, parse_url(server.calendar_home_url)));
  ASSERT_NE(find_calendar(before, server.tasks_url), nullptr);
  // The ctag before the write is kept, to check below that writing a task changes it.
  const auto ctag_before = find_calendar(before, server.tasks_url)->ctag;

  // Create: the object must not exist yet; a second create under the same condition is refused.
  const auto created = ok_value(put_object(*dav, *object_url, vtodo(uid, "First"), Precondition::if_none_match()));
  ASSERT_EQ(created.kind, PutOutcome::Kind::Stored);
  EXPECT_EQ(ok_value(put_object(*dav, *object_url, vtodo(uid, "Again"), Precondition::if_none_match())),
            PutOutcome::precondition_failed());

  // Listed by entity tag, then fetched by href.
  const auto listed = ok_value(list_object_etags(*dav, collection));
  auto mine = std::find_if(listed.begin(), listed.end(),
                           [&](const auto& r) { return href_key(href_path(r.href)) == href_key(href); });
  ASSERT_NE(mine, listed.end());
  const auto etag = child_text(mine->props, kDavNamespace, "getetag");
  ASSERT_TRUE(etag.has_value());
  // The etag from the create is optional, so it is compared with the listed one only when the
  // server returned it.
  if (created.etag) {
    EXPECT_EQ(*created.etag, *etag);
  }

  const auto fetched = ok_value(fetch_objects(*dav, collection, {href}));
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_EQ(href_key(fetched[0].href), href_key(href));
  EXPECT_EQ(fetched[0].etag, etag);
  EXPECT_NE(fetched[0].ics.find("UID:" + uid), std::string::npos);
  EXPECT_NE(fetched[0].ics.find("SUMMARY:First"), std::string::npos);

  const auto after = ok_value(list_calendars(*dav, parse_url(server.calendar_home_url)));
  ASSERT_NE(find_calendar(after, server.tasks_url), nullptr);
  // Adding the task must change the collection's ctag.
  EXPECT_NE(find_calendar(after, server.tasks_url)->ctag, ctag_before);

  // A stale entity tag is refused; the current one is accepted.
  EXPECT_EQ(ok_value(put_object(*dav, *object_url, vtodo(uid, "Lost"), Precondition::if_match("\"not-the-tag\""))),
            PutOutcome::precondition_failed());
  // The update uses the tag from the listing, and the refetch must show both the new summary and a
  // different tag.
  const auto updated = ok_value(put_object(*dav, *object_url, vtodo(uid, "Second"), Precondition::if_match(*etag)));
  ASSERT_EQ(updated.kind, PutOutcome::Kind::Stored);
  const auto refetched = ok_value(fetch_objects(*dav, collection, {href}));
  ASSERT_EQ(refetched.size(), 1u);
  EXPECT_NE(refetched[0].ics.find("SUMMARY:Second"), std::string::npos);
  ASSERT_TRUE(refetched[0].etag.has_value());
  EXPECT_NE(*refetched[0].etag, *etag);

  // Delete: a stale tag is refused, the current one deletes, and then the object is gone.
  EXPECT_EQ(ok_value(delete_object(*dav, *object_url, *etag)), PutOutcome::precondition_failed());
  EXPECT_EQ(ok_value(delete_object(*dav, *object_url, refetched[0].etag)), PutOutcome::stored(std::nullopt));
  EXPECT_EQ(ok_value(delete_object(*dav, *object_url, std::nullopt)), PutOutcome::gone());
  const auto remaining = ok_value(list_object_etags(*dav, collection));
  EXPECT_TRUE(std::none_of(remaining.begin(), remaining.end(),
                           [&](const auto& r) { return href_key(href_path(r.href)) == href_key(href); }));
}

TEST_P(DavRequestsServerTest, WrongPasswordIsAnAuthenticationFailure) {
  // Building the client with a wrong password still succeeds; the authentication failure only
  // shows on the first request.
  auto dav = build_http_client(parse_url(server.calendar_home_url), {server.user, server.password + "x"}, false);
  ASSERT_TRUE(dav.ok());
  auto listed = list_calendars(**dav, parse_url(server.calendar_home_url));
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error(), CoreError::auth());
}

namespace {
// Uses the server name as the test name suffix, so each instance shows which server it ran
// against.
std::string server_name(const ::testing::TestParamInfo<std::string>& info) { return info.param; }
}  // namespace

// Every test in the suite runs once against each of the two named servers.
INSTANTIATE_TEST_SUITE_P(Servers, DavRequestsServerTest, ::testing::Values("baikal", "radicale"), server_name);
