// Which clicks open in the desktop's default handler, and which URIs are the program's own pages.
#include <gtest/gtest.h>

#include "pages/app_pages.hpp"
#include "pages/link_rule.hpp"

namespace quorvel {
namespace {

struct ClickCase {
  const char* name;
  LinkClick click;
  bool opens;
};

TEST(LinkRule, OpensOnlyPrimaryClicksOnWebMailAndPhoneLinksWithCtrlShiftOrANewWindow) {
  const ClickCase cases[] = {
      {"ctrl", {.uri = "https://example.org", .mouse_button = 1, .ctrl = true}, true},
      {"shift", {.uri = "http://example.org", .mouse_button = 1, .shift = true}, true},
      {"new window", {.uri = "mailto:a@example.org", .mouse_button = 1, .new_window = true}, true},
      {"tel", {.uri = "tel:+123", .mouse_button = 1, .ctrl = true}, true},
      {"upper-case scheme", {.uri = "HTTPS://example.org", .mouse_button = 1, .ctrl = true}, true},
      {"plain click", {.uri = "https://example.org", .mouse_button = 1}, false},
      {"middle button", {.uri = "https://example.org", .mouse_button = 2, .ctrl = true}, false},
      {"no mouse", {.uri = "https://example.org", .mouse_button = 0, .new_window = true}, false},
      {"alt", {.uri = "https://example.org", .mouse_button = 1, .ctrl = true, .alt = true}, false},
      {"meta", {.uri = "https://example.org", .mouse_button = 1, .meta = true, .new_window = true}, false},
      {"file", {.uri = "file:///etc/passwd", .mouse_button = 1, .ctrl = true}, false},
      {"ftp", {.uri = "ftp://example.org", .mouse_button = 1, .new_window = true}, false},
      {"javascript", {.uri = "javascript:alert(1)", .mouse_button = 1, .ctrl = true}, false},
      {"own page", {.uri = "quorvel://app/index.html", .mouse_button = 1, .new_window = true}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(opens_in_system_handler(c.click), c.opens) << c.name;
}

TEST(AppPages, OnlyTheAppSchemeWithItsHostIsTheProgramsOwn) {
  EXPECT_EQ(app_page_uri("/index.html"), "quorvel://app/index.html");
  for (const char* uri :
       {"quorvel://app", "quorvel://app/", "quorvel://app/index.html", "quorvel://app/?x#y", "quorvel://app#top"}) {
    EXPECT_TRUE(is_app_uri(uri)) << uri;
  }
  for (const char* uri :
       {"", "about:blank", "quorvel://apple/", "quorvel://app.example.org/", "quorvel://app@evil/", "quorvel://app:80/",
        "quorvel:app/index.html", "http://app/index.html", "file:///quorvel://app/", "data:text/html,quorvel://app/"}) {
    EXPECT_FALSE(is_app_uri(uri)) << uri;
  }
}

TEST(AppPages, TheSchemeOfAUri) {
  EXPECT_EQ(uri_scheme("HTTPS://x"), "https");
  EXPECT_EQ(uri_scheme("mailto:a@b"), "mailto");
  EXPECT_EQ(uri_scheme("web+app:x"), "web+app");
  EXPECT_EQ(uri_scheme("no scheme"), "");
  EXPECT_EQ(uri_scheme(":x"), "");
  EXPECT_EQ(uri_scheme("1http://x"), "");
  EXPECT_EQ(uri_scheme("ht tp://x"), "");
}

}  // namespace
}  // namespace quorvel
