/*
 * Tests `Url` parsing, resolving against a base, the part accessors and setters, origins,
 * credentials and `domain_to_ascii`. The main test compares each parsed case of a JSON reference
 * table field by field, with `search_of` and `hash_of` rebuilding the "?…" and "#…" forms the
 * table uses. `must_parse` records a parse failure without stopping the test. Successful results
 * are reparsed to show that `href()` reads back to the same text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "url/url.hpp"

using namespace tasks_core;

namespace {

// The table's search field is empty both when there is no query and when the query is empty, so
// both cases map to "".
std::string search_of(const Url& u) { return u.query() && !u.query()->empty() ? "?" + *u.query() : ""; }
std::string hash_of(const Url& u) { return u.fragment() && !u.fragment()->empty() ? "#" + *u.fragment() : ""; }

// Uses `EXPECT` rather than `ASSERT` so the caller goes on. On failure it returns a default `Url`,
// and the caller's later checks then fail on their own.
Url must_parse(std::string_view text) {
  auto url = Url::parse(text);
  EXPECT_TRUE(url.ok()) << text;
  return url.ok() ? *url : Url();
}

}  // namespace

// The table was produced once by a WHATWG-conforming implementation (scripts/gen-url-cases.js).
TEST(UrlTest, MatchesReferenceTable) {
  // `QUORVEL_TEST_DATA` must be defined at compile time as the directory holding the table.
  std::ifstream in(std::string(QUORVEL_TEST_DATA) + "/url_cases.json");
  ASSERT_TRUE(in) << "missing url_cases.json";
  const auto cases = nlohmann::json::parse(in);
  // A truncated or wrong file would otherwise pass with only a few cases.
  ASSERT_GT(cases.size(), 200u);
  for (const auto& c : cases) {
    const std::string input = c["input"];
    const std::string where = "input " + nlohmann::json(input).dump() + " base " + c["base"].dump();
    // With a base, the base is parsed first and its error becomes the case's result. The
    // immediately called lambda lets one expression cover both paths.
    Result<Url> parsed = c["base"].is_null() ? Url::parse(input) : [&]() -> Result<Url> {
      auto base = Url::parse(c["base"].get<std::string>());
      if (!base) return base.error();
      return base->resolve(input);
    }();
    // Failure cases check only the error kind and that some text is present; `FailureDescriptions`
    // checks the exact texts.
    if (c.contains("failure")) {
      EXPECT_FALSE(parsed.ok()) << where << " gave " << (parsed.ok() ? parsed->href() : "");
      if (!parsed.ok()) {
        EXPECT_EQ(parsed.error().kind, CoreError::Kind::Invalid) << where;
        EXPECT_FALSE(parsed.error().text.empty()) << where;
      }
      continue;
    }
    // `ASSERT` stops the case before `*parsed` is read from a failed result.
    ASSERT_TRUE(parsed.ok()) << where << ": " << parsed.error().text;
    const Url& u = *parsed;
    EXPECT_EQ(u.href(), c["href"].get<std::string>()) << where;
    // The table's protocol field carries the trailing colon, which `scheme()` leaves off.
    EXPECT_EQ(u.scheme() + ":", c["protocol"].get<std::string>()) << where;
    EXPECT_EQ(u.username(), c["username"].get<std::string>()) << where;
    EXPECT_EQ(u.password(), c["password"].get<std::string>()) << where;
    EXPECT_EQ(u.host(), c["hostname"].get<std::string>()) << where;
    // An absent port, including a default port given explicitly, compares as "".
    EXPECT_EQ(u.port() ? std::to_string(*u.port()) : "", c["port"].get<std::string>()) << where;
    EXPECT_EQ(u.path(), c["pathname"].get<std::string>()) << where;
    EXPECT_EQ(search_of(u), c["search"].get<std::string>()) << where;
    EXPECT_EQ(hash_of(u), c["hash"].get<std::string>()) << where;
    EXPECT_EQ(u.origin(), c["origin"].get<std::string>()) << where;
    // The serialisation reads back to itself.
    auto again = Url::parse(u.href());
    ASSERT_TRUE(again.ok()) << u.href();
    EXPECT_EQ(again->href(), u.href());
  }
}

// Each error is compared as a whole `CoreError`, so both its kind and its text must match.
TEST(UrlTest, FailureDescriptions) {
  struct Case {
    const char* input;
    const char* text;
  };
  const Case cases[] = {
      {"dav.php", "relative URL without a base"},
      {"http://h:70000/", "invalid port number"},
      {"http://h:8a/", "invalid port number"},
      {"http://", "empty host"},
      {"http://user@/", "empty host"},
      {"http://[::1/", "invalid IPv6 address"},
      {"http://256.1.1.1/", "invalid IPv4 address"},
      {"http://a b/", "invalid domain character"},
      {"http://xn--a.com/", "invalid international domain name"},
  };
  for (const auto& c : cases) {
    auto url = Url::parse(c.input);
    ASSERT_FALSE(url.ok()) << c.input;
    EXPECT_EQ(url.error(), CoreError::invalid(c.text)) << c.input;
  }
  // A URL with an opaque path cannot serve as the base for a relative reference.
  auto opaque = must_parse("mailto:x");
  auto relative = opaque.resolve("y");
  ASSERT_FALSE(relative.ok());
  EXPECT_EQ(relative.error().text, "relative URL with a cannot-be-a-base base");
}

TEST(UrlTest, PortsOriginsAndRequestTargets) {
  // The explicit port 443 is the scheme's default, so `port()` is empty while `port_or_default()`
  // still gives 443. The host is lower-cased, and `path_and_query` leaves out the fragment.
  const Url a = must_parse("https://Dav.Example.com:443/dav.php/p%20x/?a=1&b#frag");
  EXPECT_EQ(a.host(), "dav.example.com");
  EXPECT_EQ(a.port(), std::nullopt);
  EXPECT_EQ(a.port_or_default(), 443);
  EXPECT_EQ(a.path_and_query(), "/dav.php/p%20x/?a=1&b");
  // An empty query keeps its "?", and an empty path becomes "/".
  EXPECT_EQ(must_parse("http://h/p?").path_and_query(), "/p?");
  EXPECT_EQ(must_parse("http://h").path_and_query(), "/");
  EXPECT_EQ(must_parse("http://h:8080/").port_or_default(), 8080);
  EXPECT_EQ(must_parse("mailto:x").port_or_default(), std::nullopt);

  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // These cases expect `same_origin` to ignore host case, path, query and the spelling of an IPv6
  // address. Scheme, host and effective port must all agree, while opaque and file URLs do not
  // match even themselves.
  const Case cases[] = {
      {"https://h/x", "https://H:443/y?q", true},
      {"https://h/", "http://h/", false},
      {"https://h/", "https://h:8443/", false},
      {"https://h/", "https://g/", false},
      {"http://[::1]:80/", "http://[0::1]/", true},
      {"mailto:x", "mailto:x", false},
      {"file:///x", "file:///x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(must_parse(c.a).same_origin(must_parse(c.b)), c.same) << c.a << " " << c.b;
  EXPECT_EQ(must_parse("https://h:8443/x").origin(), "https://h:8443");
  EXPECT_EQ(must_parse("urn:x").origin(), "null");
}

TEST(UrlTest, CredentialsAreDetectedAndRemoved) {
  // The password stays percent-encoded. Either a username or a password alone counts as
  // credentials, but a bare "@" does not.
  Url u = must_parse("https://alice:s%40cret@h/dav.php/");
  EXPECT_TRUE(u.has_credentials());
  EXPECT_EQ(u.username(), "alice");
  EXPECT_EQ(u.password(), "s%40cret");
  u.clear_credentials();
  EXPECT_FALSE(u.has_credentials());
  EXPECT_EQ(u.href(), "https://h/dav.php/");
  EXPECT_TRUE(must_parse("https://:pw@h/").has_credentials());
  EXPECT_FALSE(must_parse("https://@h/").has_credentials());
}

TEST(UrlTest, SettersKeepPartsValid) {
  // Normalising a typed address: fragment and query dropped, path ends in "/".
  Url u = must_parse("HTTPS://Cal.Example.com/baikal/dav.php?x=1#top");
  u.set_fragment(std::nullopt);
  u.set_query(std::nullopt);
  if (u.path().empty() || u.path().back() != '/') u.set_path(u.path() + "/");
  EXPECT_EQ(u.href(), "https://cal.example.com/baikal/dav.php/");
  auto candidate = u.resolve("dav.php/");
  ASSERT_TRUE(candidate.ok());
  EXPECT_EQ(candidate->href(), "https://cal.example.com/baikal/dav.php/dav.php/");

  Url v = must_parse("http://h/a");
  // The setters percent-encode a space and a "#" in the query, and a space in the fragment, so
  // neither can end its part early.
  v.set_query("a b#c");
  v.set_fragment("x y");
  EXPECT_EQ(v.href(), "http://h/a?a%20b%23c#x%20y");
  // An empty query keeps its "?", unlike `std::nullopt`, which removes it.
  v.set_query("");
  EXPECT_EQ(v.href(), "http://h/a?#x%20y");
  // `set_path` resolves dot segments and encodes "?" so it cannot start a query. On an opaque URL,
  // `set_path` leaves the address unchanged.
  v.set_path("/x/../y z/?");
  EXPECT_EQ(v.href(), "http://h/y%20z/%3F?#x%20y");
  Url opaque = must_parse("mailto:x");
  opaque.set_path("/y");
  EXPECT_EQ(opaque.href(), "mailto:x");
}

TEST(UrlTest, EditedUrlsReadBackToThemselves) {
  // Found by fuzzing: removing the query or fragment that followed an opaque path ending in spaces
  // left those spaces at the end, where reading the text again trims them off.
  struct Case {
    const char* input;
    bool drop_query;
    bool drop_fragment;
    const char* href;
  };
  const Case cases[] = {
      {"sc:a b  ?q", true, false, "sc:a b"},
      {"sc:a b  #f", false, true, "sc:a b"},
      {"sc:a b  ?q#f", true, false, "sc:a b  #f"},
      {"sc:a b  ?q#f", true, true, "sc:a b"},
      {"sc:  ?q", true, false, "sc:"},
      {"http://h/a%20?q", true, false, "http://h/a%20"},
  };
  for (const auto& c : cases) {
    Url u = must_parse(c.input);
    if (c.drop_query) u.set_query(std::nullopt);
    if (c.drop_fragment) u.set_fragment(std::nullopt);
    EXPECT_EQ(u.href(), c.href) << c.input;
    auto again = Url::parse(u.href());
    ASSERT_TRUE(again.ok()) << c.input;
    EXPECT_EQ(again->href(), u.href()) << c.input;
  }
}

TEST(UrlTest, InvalidUtf8IsRepairedBeforeParsing) {
  const Url u = must_parse(
      "http://h/a\xFF"
      "b");
  // The invalid byte is replaced by U+FFFD first, and that character is then percent-encoded like
  // any other in the path.
  EXPECT_EQ(u.path(), "/a%EF%BF%BDb");
}

TEST(UrlTest, DomainToAscii) {
  // The cases expect lower-casing and conversion of non-ASCII labels, with ß kept rather than
  // mapped. An empty domain or an invalid encoded label gives no result.
  EXPECT_EQ(domain_to_ascii("B\xC3\xBC"
                            "cher.DE"),
            "xn--bcher-kva.de");
  EXPECT_EQ(domain_to_ascii("Example.COM"), "example.com");
  EXPECT_EQ(domain_to_ascii("fa\xC3\x9F.de"), "xn--fa-hia.de");  // non-transitional: ß kept
  EXPECT_EQ(domain_to_ascii(""), std::nullopt);
  EXPECT_EQ(domain_to_ascii("xn--a"), std::nullopt);
}
