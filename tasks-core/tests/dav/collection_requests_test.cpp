// The task list collections' request bodies, byte for byte, and the reading of a PROPPATCH multistatus.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "dav/collection_requests.hpp"

using namespace tasks_core;
using tasks_core::CoreError;

namespace {

// The ical namespace declaration that both request bodies put on their root element, kept separate
// so the expected strings stay readable.
const std::string kIc = "xmlns:ic=\"http://apple.com/ns/ical/\"";

// The display name is escaped as XML text. A six-digit hex colour is upper-cased with FF appended.
// The body always asks for a collection of VTODO components only.
TEST(CollectionRequestsTest, TheMkcalendarBodyHasItsEightLines) {
  EXPECT_EQ(
      mkcalendar_body("Groceries & <x>", std::string("#3b82f6")),
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<c:mkcalendar xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\" " +
          kIc +
          ">\n"
          "  <d:set><d:prop>\n"
          "    <d:displayname>Groceries &amp; &lt;x&gt;</d:displayname>\n"
          "    <ic:calendar-color>#3B82F6FF</ic:calendar-color>\n"
          "    <c:supported-calendar-component-set><c:comp name=\"VTODO\"/></c:supported-calendar-component-set>\n"
          "  </d:prop></d:set>\n"
          "</c:mkcalendar>");
  // No colour: line 5 keeps its four spaces and nothing else.
  EXPECT_EQ(
      mkcalendar_body("A", std::nullopt),
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<c:mkcalendar xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\" " +
          kIc +
          ">\n"
          "  <d:set><d:prop>\n"
          "    <d:displayname>A</d:displayname>\n"
          "    \n"
          "    <c:supported-calendar-component-set><c:comp name=\"VTODO\"/></c:supported-calendar-component-set>\n"
          "  </d:prop></d:set>\n"
          "</c:mkcalendar>");
}

// Each case checks the display name and colour lines through the indentation around them, so an
// absent colour still leaves its four spaces. Quotes, apostrophes and carriage returns are escaped
// while a line feed stays raw. A colour is trimmed and normalised when it reads as hex, and other
// colour text, the empty string included, goes out escaped as given.
TEST(CollectionRequestsTest, TextIsEscapedAndColoursGoOutAsTheServerKeepsThem) {
  struct Case {
    std::string name;
    std::optional<std::string> color;
    std::string line4;
    std::string line5;
  };
  const Case cases[] = {
      {"a\"b'c\rd\ne", std::nullopt, "<d:displayname>a&quot;b&apos;c&#13;d\ne</d:displayname>", ""},
      {"x", std::string("  #abcdef "), "<d:displayname>x</d:displayname>",
       "<ic:calendar-color>#ABCDEFFF</ic:calendar-color>"},
      {"x", std::string("#3B82F6FF"), "<d:displayname>x</d:displayname>",
       "<ic:calendar-color>#3B82F6FF</ic:calendar-color>"},
      {"x", std::string("red & <b>"), "<d:displayname>x</d:displayname>",
       "<ic:calendar-color>red &amp; &lt;b&gt;</ic:calendar-color>"},
      {"x", std::string(""), "<d:displayname>x</d:displayname>", "<ic:calendar-color></ic:calendar-color>"},
  };
  for (const Case& c : cases) {
    const std::string body = mkcalendar_body(c.name, c.color);
    EXPECT_NE(body.find("\n    " + c.line4 + "\n    " + c.line5 + "\n    <c:supported"), std::string::npos) << body;
  }
}

// proppatch_body sets only the properties it is given, all on one line with no indentation and the
// display name before the colour. With neither property it returns nullopt, as there is nothing to
// change.
TEST(CollectionRequestsTest, TheProppatchBodyHasItsTwoLines) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<d:propertyupdate xmlns:d=\"DAV:\" " + kIc + "><d:set><d:prop>";
  const std::string tail = "</d:prop></d:set></d:propertyupdate>";
  EXPECT_EQ(
      proppatch_body(std::string("Home & <away>"), std::string("#10b981")),
      head + "<d:displayname>Home &amp; &lt;away&gt;</d:displayname><ic:calendar-color>#10B981FF</ic:calendar-color>" +
          tail);
  EXPECT_EQ(proppatch_body(std::string("Home"), std::nullopt), head + "<d:displayname>Home</d:displayname>" + tail);
  EXPECT_EQ(proppatch_body(std::nullopt, std::string("#10b981")),
            head + "<ic:calendar-color>#10B981FF</ic:calendar-color>" + tail);
  EXPECT_EQ(proppatch_body(std::nullopt, std::nullopt), std::nullopt);
}

// A propstat for the display name that carries the given status line, the shape in which a
// PROPPATCH answer reports each property.
std::string propstat(const std::string& status) {
  return "<d:propstat><d:prop><d:displayname/></d:prop><d:status>" + status + "</d:status></d:propstat>";
}
// Wraps the given elements in a multistatus with a single response for the collection /cal/a/.
std::string multistatus(const std::string& inner) {
  return "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/cal/a/</d:href>" + inner +
         "</d:response></d:multistatus>";
}

// proppatch_refusal reads every status in the answer and returns the code that refused the change,
// or nullopt when all are 2xx or there are none. A 424 yields to any other failing code in either
// order; otherwise the first failure is reported, as 507 before 423 shows.
TEST(CollectionRequestsTest, APropstatOutsideTwoHundredRefusesTheChange) {
  struct Case {
    std::string body;
    std::optional<std::uint16_t> refused;
  };
  const Case cases[] = {
      {multistatus(propstat("HTTP/1.1 200 OK")), std::nullopt},
      {multistatus(propstat("HTTP/1.1 200 OK") + propstat("HTTP/1.1 204 No Content")), std::nullopt},
      {multistatus(""), std::nullopt},
      {"<d:multistatus xmlns:d=\"DAV:\"/>", std::nullopt},
      {multistatus(propstat("HTTP/1.1 200 OK") + propstat("HTTP/1.1 403 Forbidden")), 403},
      {multistatus(propstat("HTTP/1.1 424 Failed Dependency") + propstat("HTTP/1.1 409 Conflict")), 409},
      {multistatus(propstat("HTTP/1.1 409 Conflict") + propstat("HTTP/1.1 424 Failed Dependency")), 409},
      {multistatus(propstat("HTTP/1.1 424 Failed Dependency")), 424},
      {multistatus(propstat("HTTP/1.1 507 Insufficient Storage") + propstat("HTTP/1.1 423 Locked")), 507},
      {multistatus(propstat("HTTP/1.1 302 Found")), 302},
      // The response's own status counts as well.
      {multistatus("<d:status>HTTP/1.1 403 Forbidden</d:status>"), 403},
  };
  // ASSERT rather than EXPECT, so a failed result is never dereferenced on the next line.
  for (const Case& c : cases) {
    auto refused = proppatch_refusal(c.body);
    ASSERT_TRUE(refused.ok()) << c.body << ": " << refused.error();
    EXPECT_EQ(*refused, c.refused) << c.body;
  }
}

// An empty or non-XML body, a root other than multistatus, a status line without an HTTP version,
// and a propstat with no status each fail as Unexpected rather than counting as accepted.
TEST(CollectionRequestsTest, AnAnswerThatDoesNotReadIsUnexpected) {
  for (const std::string& body :
       {std::string(""), std::string("not xml"), std::string("<d:error xmlns:d=\"DAV:\"/>"),
        multistatus(propstat("200 OK")), multistatus("<d:propstat><d:prop><d:displayname/></d:prop></d:propstat>")}) {
    auto refused = proppatch_refusal(body);
    ASSERT_FALSE(refused.ok()) << body;
    EXPECT_EQ(refused.error().kind, CoreError::Kind::Unexpected) << body;
  }
}

}  // namespace
