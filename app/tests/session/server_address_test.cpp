#include <gtest/gtest.h>

#include <string>

#include "session/server_address.hpp"
#include "url/url.hpp"

using namespace quorvel;

namespace {

// The text sign-in parses: the address itself, or "https://" in front when it has no "://".
std::string as_parsed(const std::string& address) {
  return address.find("://") == std::string::npos ? "https://" + address : address;
}

}  // namespace

TEST(ServerAddressTest, UserInformationIsRemovedWhereTheParserFindsIt) {
  struct Case {
    const char* typed;
    const char* expected;
  };
  const Case cases[] = {
      {"https://bob:secret@dav.example/dav.php", "https://dav.example/dav.php"},
      {"bob:secret@dav.example", "dav.example"},
      {"bob@dav.example:8443/baikal/", "dav.example:8443/baikal/"},
      {"HTTPS://u:p@H/x?q#f", "HTTPS://H/x?q#f"},
      {"https://a@b:c@host/", "https://host/"},  // the last "@" ends the user information
      {"https://u:p%40x@host", "https://host"},
      {"https:///u:p@host/", "https:///host/"},  // further slashes are skipped
      // No "://": read as "https://https:\\u:p@host/", whose authority "https:" ends at the
      // backslash and holds no user information.
      {"https:\\\\u:p@host/", "https:\\\\u:p@host/"},
      {"https:u:p@host/x", "host/x"},  // gains "https://", so "https:u:p" is the user
      {"https://u:p@ho\tst/", "https://host/"},
      {"ftp://u:p@host/", "ftp://host/"},
      // Nothing to remove: an "@" after the authority, or none at all.
      {"https://dav.example/p@x", "https://dav.example/p@x"},
      {"https://dav.example?x@y", "https://dav.example?x@y"},
      {"https://dav.example#x@y", "https://dav.example#x@y"},
      {"https://dav.example\\x@y", "https://dav.example\\x@y"},
      {"dav.example/dav.php", "dav.example/dav.php"},
      {"https://dav.ex\tample/", "https://dav.ex\tample/"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string stripped = remove_userinfo(c.typed);
    EXPECT_EQ(stripped, c.expected);
    // Whatever the parser makes of the result, it carries no user information and otherwise names
    // the same place as the typed address.
    auto original = tasks_core::Url::parse(as_parsed(c.typed));
    auto cleaned = tasks_core::Url::parse(as_parsed(stripped));
    ASSERT_EQ(original.ok(), cleaned.ok());
    if (!original.ok()) continue;
    EXPECT_FALSE(cleaned->has_credentials()) << cleaned->href();
    tasks_core::Url expected = *original;
    expected.clear_credentials();
    EXPECT_EQ(cleaned->href(), expected.href());
  }
}
