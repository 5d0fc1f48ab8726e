/*
 * Tests CoreError's display texts and how they cap long input, the numeric values of the error
 * kinds, and Result and Status carrying either a value or an error.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "base/error.hpp"
#include "base/result.hpp"

using namespace tasks_core;

TEST(CoreErrorTest, DisplayTexts) {
  struct Case {
    CoreError error;
    std::string text;
  };
  // Most kinds wrap their detail in a fixed sentence; invalid, not_found and internal show the
  // detail alone, and model errors show ModelError's own text.
  const Case cases[] = {
      {CoreError::network("the connection timed out"), "Can't reach the server (the connection timed out)"},
      {CoreError::network(""), "Can't reach the server ()"},
      {CoreError::tls("unknown issuer"),
       "The server's TLS certificate isn't trusted (unknown issuer). Add your certificate authority to the "
       "system's trusted certificates, or enable \xE2\x80\x9C"
       "Accept invalid TLS certificates\xE2\x80\x9D under Advanced."},
      {CoreError::auth(), "The server rejected the username or password"},
      {CoreError::no_service(),
       "No CalDAV service was found at this address. Try the full URL of Baikal's dav.php, e.g. "
       "https://baikal.example.com/dav.php"},
      {CoreError::http(412, "Precondition Failed"), "The server returned an error (412): Precondition Failed"},
      {CoreError::unexpected("no multistatus"), "Unexpected server response: no multistatus"},
      {CoreError::invalid("A task needs a title"), "A task needs a title"},
      {CoreError::not_found("This task no longer exists"), "This task no longer exists"},
      {CoreError::from_model(ModelError::no_task()), "the calendar object does not contain a task"},
      {CoreError::from_model(ModelError::invalid_ical("unexpected END")), "invalid iCalendar data: unexpected END"},
      {CoreError::from_model(ModelError::invalid_date("2024-13-01")), "invalid date '2024-13-01'"},
      {CoreError::storage("Permission denied"), "Could not save local data: Permission denied"},
      {CoreError::internal("could not build the HTTP client"), "could not build the HTTP client"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core_error_message(c.error), c.text);
    std::ostringstream out;
    out << c.error;
    EXPECT_EQ(out.str(), c.text) << "formatting must insert the display text";
  }
}

TEST(CoreErrorTest, DisplayTextsNeverRepeatMegabytesOfInput) {
  const std::string huge(10 * 1024 * 1024, 'x');
  const std::string accented = std::string(999, 'a') + "\xC3\xA9\xC3\xA9";  // 1001 characters, 1003 bytes
  struct Case {
    CoreError error;
    std::string text;
  };
  // A detail over the limit keeps its first 1000 characters, then an ellipsis and the full byte
  // count, which is 10485760 for the huge text.
  const std::string cut = std::string(1000, 'x') + "\u2026 (10485760 bytes)";
  // A detail of exactly 1000 characters is kept whole; the accented one has 1001 characters, so
  // its last "é" is cut, and the count it reports is in bytes.
  const Case cases[] = {
      {CoreError::invalid(huge), cut},
      {CoreError::unexpected(huge), "Unexpected server response: " + cut},
      {CoreError::http(500, huge), "The server returned an error (500): " + cut},
      {CoreError::from_model(ModelError::invalid_date(huge)), "invalid date '" + cut + "'"},
      {CoreError::invalid(std::string(1000, 'x')), std::string(1000, 'x')},
      {CoreError::invalid(accented), std::string(999, 'a') + "\xC3\xA9\u2026 (1003 bytes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(core_error_message(c.error), c.text);
}

// Kinds are pinned to numbers, so reordering either enum breaks this test.
TEST(CoreErrorTest, KindNumbersFollowTheDeclaredOrder) {
  EXPECT_EQ(static_cast<int>(CoreError::Kind::Network), 0);
  EXPECT_EQ(static_cast<int>(CoreError::Kind::Model), 8);
  EXPECT_EQ(static_cast<int>(CoreError::Kind::Internal), 10);
  EXPECT_EQ(static_cast<int>(ModelError::Kind::InvalidDate), 2);
}

TEST(ResultTest, CarriesValueOrError) {
  Result<std::string> good = std::string("x");
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, "x");
  Result<std::string> bad = CoreError::auth();
  ASSERT_FALSE(bad.ok());
  EXPECT_TRUE(bad.error().is(CoreError::Kind::Auth));
  EXPECT_EQ(bad.value_or("fallback"), "fallback");
  // A default-constructed Status is a success.
  Status done;
  EXPECT_TRUE(done.ok());
  Status failed = CoreError::storage("disk full");
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(core_error_message(failed.error()), "Could not save local data: disk full");
}
