/*
 * Checks link_to_open, which turns a typed or clicked link into the text handed to an opener, or
 * into a refusal message. Surrounding whitespace, including non-breaking and ideographic spaces,
 * is trimmed. The scheme and host are lowercased, and the link is written back out with
 * percent-encoding and punycode hosts. Schemes other than http, https and mailto get one refusal,
 * and unparseable text gets another. For mailto links, fields such as attach, from and In-Reply-To
 * are dropped, while to, cc, bcc, subject and body stay.
 */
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
    // Whichever outcome occurs is compared, so one table covers both accepted and refused links,
    // and streaming the input names the failing case.
    EXPECT_EQ(link.ok() ? *link : link.error().text, c.opened) << c.input;
  }
}

// Field names are matched case-insensitively and after percent-decoding, so %61ttach counts as
// attach. Kept fields keep their spelling (SUBJECT, %42ody). Empty pairs and a valueless attach
// vanish, a fragment survives, and an https link's query is left alone.
TEST(LinkTargetTest, MailLinksKeepOnlyTheirSafeFields) {
  const struct {
    const char* input;
    const char* opened;
  } cases[] = {
      {"mailto:a@example.org?attach=/etc/passwd", "mailto:a@example.org"},
      {"mailto:a@example.org?subject=Hi&attach=/etc/passwd&body=x", "mailto:a@example.org?subject=Hi&body=x"},
      {"mailto:?to=a@example.org&cc=b@example.org&bcc=c@example.org&subject=s&body=b",
       "mailto:?to=a@example.org&cc=b@example.org&bcc=c@example.org&subject=s&body=b"},
      {"mailto:a@example.org?ATTACH=x&Attachment=y&%61ttach=z&from=me&In-Reply-To=q&x-attach=w",
       "mailto:a@example.org"},
      {"mailto:a@example.org?SUBJECT=x&%42ody=y", "mailto:a@example.org?SUBJECT=x&%42ody=y"},
      {"mailto:a@example.org?&&subject=x=y&attach", "mailto:a@example.org?subject=x=y"},
      {"mailto:a@example.org?body=attach%3D%2Fetc%2Fpasswd", "mailto:a@example.org?body=attach%3D%2Fetc%2Fpasswd"},
      {"mailto:a@example.org?attach=x#frag", "mailto:a@example.org#frag"},
      {"https://example.com/?attach=/etc/passwd", "https://example.com/?attach=/etc/passwd"},
  };
  for (const auto& c : cases) {
    const auto link = link_to_open(c.input);
    // ASSERT ends the test at the first refusal, so the dereference below never runs on an error
    // result.
    ASSERT_TRUE(link.ok()) << c.input;
    EXPECT_EQ(*link, c.opened) << c.input;
  }
}
