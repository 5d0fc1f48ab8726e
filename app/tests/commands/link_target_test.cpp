#include <gtest/gtest.h>

#include <string>

#include "commands/link_target.hpp"

using namespace quorvel;

TEST(LinkTargetTest, OpensOnlyWebAndMailLinksInTheirSerialisedForm) {
  const struct {
    const char* input;
    const char* opened;  // the text handed to the opener, or the refusal
  } cases[] = {
      {"  https://example.com/a  ", "https://example.com/a"},
      {"HTTPS://EXAMPLE.COM", "https://example.com/"},
      {"\u00a0http://example.com/a b\u3000", "http://example.com/a%20b"},
      {"mailto:a@b.c", "mailto:a@b.c"},
      {"MailTo:A@B.C?subject=x y", "mailto:A@B.C?subject=x%20y"},
      {"https://bücher.example/", "https://xn--bcher-kva.example/"},
      {"ftp://x/", "Only web and e-mail links can be opened"},
      {"file:///etc/passwd", "Only web and e-mail links can be opened"},
      {"javascript:alert(1)", "Only web and e-mail links can be opened"},
      {"https:", "That isn't a valid link"},
      {"hello", "That isn't a valid link"},
      {"", "That isn't a valid link"},
      {"//example.com/", "That isn't a valid link"},
      {"http://exa mple.com/", "That isn't a valid link"},
  };
  for (const auto& c : cases) {
    const auto link = link_to_open(c.input);
    EXPECT_EQ(link.ok() ? *link : link.error().text, c.opened) << c.input;
  }
}
