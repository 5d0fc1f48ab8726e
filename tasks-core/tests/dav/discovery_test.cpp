/*
 * Checks the sign-in discovery path. A typed address is normalised and expanded into an ordered
 * list of candidate URLs. The candidates are asked in turn for a principal, and the principal is
 * then asked for its calendar home. Most tests script a FakeCalDavSite with a reply for each path
 * and point a client with fixed credentials at it. They compare the outcome and also site.paths(),
 * the paths the site was asked for, which shows how far the search went. Failures are compared by
 * CoreError kind and by the start of the text from core_error_message.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dav/discovery.hpp"
#include "fake_caldav_site.hpp"
#include "result_checks.hpp"

using namespace tasks_core;
using namespace tasks_core::test;

namespace {

// Calls value() without a check, so this only suits addresses the test knows to be valid.
Url url_of(const std::string& text) { return Url::parse(text).value(); }

// Turns a failure into text instead of calling href() on it, so a failed discovery shows its
// message in the EXPECT_EQ output and does not abort the test.
std::string href_of(const tasks_core::Result<Url>& url) {
  return url.ok() ? url->href() : "<failed: " + tasks_core::core_error_message(url.error()) + ">";
}

// Every client signs in as alice. Passing true for accept_invalid_certs lets a client reach the
// https fake sites; without it the search ends with a Tls error, as the test below shows.
std::shared_ptr<DavClient> client_for(const std::string& base, bool accept_invalid_certs = false) {
  return tasks_core::build_http_client(url_of(base), Credentials{"alice", "secret"}, accept_invalid_certs).value();
}

// Reduces the candidate URLs to hrefs, so a whole candidate list compares with one EXPECT_EQ and
// prints readably.
std::vector<std::string> candidate_hrefs(const std::string& address) {
  std::vector<std::string> out;
  for (const Url& url : discovery_candidates(url_of(address))) out.push_back(url.href());
  return out;
}

// The port of a loopback server that has been stopped: nothing listens there.
std::uint16_t closed_port() {
  // The port is read while the server holds it, and stop() then releases it, so any connection to
  // it fails and discovery sees a network failure.
  ScriptedHttpServer server([](const ServedRequest&) { return ScriptedReply::answer(200); });
  const auto port = server.port();
  server.stop();
  return port;
}

}  // namespace

TEST(DiscoveryTest, TypedAddressesAreNormalised) {
  struct Case {
    const char* typed;
    const char* expected;
  };
  const Case cases[] = {
      {"dav.example", "https://dav.example/"},
      {"dav.example:8443/baikal", "https://dav.example:8443/baikal/"},
      {"HTTPS://DAV.Example:443/x?q=1#frag", "https://dav.example/x/"},
      {"http://dav.example:80/dav.php", "http://dav.example/dav.php/"},
      {"http://dav.example/dav.php/", "http://dav.example/dav.php/"},
      {"http://dav.example/a/../b/./c", "http://dav.example/b/c/"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
      {"http://dav.example/a?", "http://dav.example/a/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(href_of(normalise_server_address(c.typed)), c.expected) << c.typed;
  }
}

// Every refusal has kind Invalid. An empty text, a scheme other than http or https, a missing
// host, a port above 65535, a space in the host and user information each get the text shown.
TEST(DiscoveryTest, UnusableAddressesAreRefusedWithTheirTexts) {
  struct Case {
    const char* typed;
    const char* expected;  // a prefix of the display text
  };
  const Case cases[] = {
      {"", "Enter the address of your Baikal server"},
      {"ftp://dav.example/", "The server address must start with http:// or https://"},
      {"mailto://x", "The server address must start with http:// or https://"},
      {"http://", "Invalid server address: "},
      {"https://dav.example:99999/", "Invalid server address: "},
      {"dav example", "Invalid server address: "},
      {"https://bob:pw@dav.example/", "Invalid server address: "},
  };
  for (const auto& c : cases) {
    const auto error = tasks_core::failure_of(normalise_server_address(c.typed));
    EXPECT_EQ(error.kind, CoreError::Kind::Invalid) << c.typed;
    const auto text = tasks_core::core_error_message(error);
    // rfind from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind(c.expected, 0), 0u) << c.typed << " gave " << text;
    // The user-information case types the password pw, and it must never appear in the message
    // shown to the user.
    EXPECT_EQ(text.find("pw"), std::string::npos) << text;
  }
}

TEST(DiscoveryTest, CandidatesFollowTheTypedPathThenTheUsualPlaces) {
  struct Case {
    const char* address;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"https://h/",
       {"https://h/", "https://h/dav.php/", "https://h/.well-known/caldav", "https://h/baikal/html/dav.php/"}},
      {"http://h:8080/dav.php/",
       {"http://h:8080/dav.php/", "http://h:8080/.well-known/caldav", "http://h:8080/baikal/html/dav.php/"}},
      {"https://h/baikal/",
       {"https://h/baikal/", "https://h/baikal/dav.php/", "https://h/.well-known/caldav", "https://h/dav.php/",
        "https://h/baikal/html/dav.php/"}},
      // A path that names dav.php anywhere gets no dav.php below it.
      {"https://h/x/dav.php.old/",
       {"https://h/x/dav.php.old/", "https://h/.well-known/caldav", "https://h/dav.php/",
        "https://h/baikal/html/dav.php/"}},
      {"https://h/baikal/html/dav.php/",
       {"https://h/baikal/html/dav.php/", "https://h/.well-known/caldav", "https://h/dav.php/"}},
  };
  for (const auto& c : cases) EXPECT_EQ(candidate_hrefs(c.address), c.expected) << c.address;
}

TEST(DiscoveryTest, ThePrincipalComesFromTheFirstCandidateThatNamesOne) {
  FakeCalDavSite site;
  // "/" names no principal in its first response (a later response does: not looked at).
  site.set("/",
           multistatus_reply(multistatus_xml(
               response_xml("/", "<d:resourcetype><d:collection/></d:resourcetype>") +
               response_xml("/x/", "<d:current-user-principal><d:href>/wrong/</d:href></d:current-user-principal>"))));
  // "/dav.php/" answers a 207 that is not a multistatus; the well-known path redirects.
  site.set("/dav.php/", multistatus_reply("<html>nope</html>"));
  // The redirect target is asked next, and a principal found there counts for the candidate that
  // redirected.
  site.set("/.well-known/caldav", ScriptedReply::redirect(301, "/cal/dav.php/"));
  // The relative href is trimmed of its spaces before it is resolved against /cal/dav.php/.
  site.set("/cal/dav.php/", principal_reply("  principals/alice/  "));
  // This would name a different principal, but the search stops at the first principal found, so
  // it is never asked.
  site.set("/baikal/html/dav.php/", principal_reply("/never/"));

  auto client = client_for(site.url("/"));
  const auto principal = discover_principal(*client, discovery_candidates(url_of(site.url("/"))));
  // Resolved against the URL that answered, after the redirect.
  EXPECT_EQ(href_of(principal), site.url("/cal/dav.php/principals/alice/"));
  // The redirect target is listed and the last candidate is not, which shows the search stopped at
  // the principal.
  EXPECT_EQ(site.paths(), (std::vector<std::string>{"/", "/dav.php/", "/.well-known/caldav", "/cal/dav.php/"}));
}

TEST(DiscoveryTest, FailuresThatEndTheSearchAtOnce) {
  // Refused credentials: a 401 without a usable challenge.
  FakeCalDavSite site;
  // /dav.php/ would answer a principal, yet only one path is asked. An Auth failure ends the
  // search instead of moving on to the next candidate.
  site.set("/", ScriptedReply::answer(401, {{"WWW-Authenticate", "Negotiate"}}));
  site.set("/dav.php/", principal_reply("/principals/alice/"));
  auto client = client_for(site.url("/"));
  EXPECT_EQ(tasks_core::failure_of(discover_principal(*client, discovery_candidates(url_of(site.url("/"))))).kind,
            CoreError::Kind::Auth);
  EXPECT_EQ(site.paths().size(), 1u);

  // A server that cannot be reached at the typed address, although other candidates exist.
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(closed_port()) + "/";
  auto offline = client_for(unreachable);
  const auto error = tasks_core::failure_of(discover_principal(*offline, discovery_candidates(url_of(unreachable))));
  EXPECT_EQ(error.kind, CoreError::Kind::Network);
  EXPECT_EQ(tasks_core::core_error_message(error).rfind("Can't reach the server (", 0), 0u);

  // An untrusted certificate.
  FakeCalDavSite secure(true);
  secure.set("/", principal_reply("/principals/alice/"));
  // The site built with true serves https, and this client does not accept invalid certificates,
  // so the first candidate fails and the search ends as Tls.
  auto strict = client_for(secure.url("/"));
  EXPECT_EQ(tasks_core::failure_of(discover_principal(*strict, discovery_candidates(url_of(secure.url("/"))))).kind,
            CoreError::Kind::Tls);
}

// Across these cases, a 404 or any status other than 207 is passed over and not remembered. A
// network failure, a redirect loop or an oversized body is remembered, and a later one replaces an
// earlier one of any kind. When no candidate names a principal, the last remembered failure is
// returned, or NoService if there is none.
TEST(DiscoveryTest, OnlyTheLastRememberedFailureDecidesWhenNoCandidateAnswers) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, ScriptedReply>> replies;
    CoreError::Kind expected;
  };
  const ScriptedReply hang_up = ScriptedReply::with(ScriptedReply::Action::Close);
  // The well-known path redirects to itself, so following it never reaches an answer; the cases
  // show this is remembered as Unexpected.
  const ScriptedReply loop = ScriptedReply::redirect(302, "/.well-known/caldav");
  const Case cases[] = {
      {"every candidate answers 404", {}, CoreError::Kind::NoService},
      {"a later network failure is remembered", {{"/dav.php/", hang_up}}, CoreError::Kind::Network},
      {"a later failure of another kind replaces it",
       {{"/dav.php/", hang_up}, {"/.well-known/caldav", loop}},
       CoreError::Kind::Unexpected},
      {"an answer too large is the cause, not a missing service",
       {{"/dav.php/", ScriptedReply::answer(207, {}, std::string(kDiscoveryBodyLimit + 1, ' '))}},
       CoreError::Kind::Unexpected},
      {"a network failure after another failure counts",
       {{"/dav.php/", loop}, {"/baikal/html/dav.php/", hang_up}},
       CoreError::Kind::Network},
      {"statuses other than 207 are passed over",
       {{"/", ScriptedReply::answer(200, {}, "<html/>")}, {"/dav.php/", ScriptedReply::answer(500)}},
       CoreError::Kind::NoService},
  };
  for (const auto& c : cases) {
    FakeCalDavSite site;
    for (const auto& [path, reply] : c.replies) site.set(path, reply);
    auto client = client_for(site.url("/"));
    // The oversized case depends on this limit, since its body is one byte longer than
    // kDiscoveryBodyLimit.
    client->body_limit = kDiscoveryBodyLimit;  // as at sign-in
    const auto error = tasks_core::failure_of(discover_principal(*client, discovery_candidates(url_of(site.url("/")))));
    EXPECT_EQ(error.kind, c.expected) << c.name << ": " << error;
    // Whatever the replies, the typed address is always asked first.
    EXPECT_EQ(site.paths().front(), "/") << c.name;
  }
}

TEST(DiscoveryTest, ThePrincipalMustBeAUsableAddress) {
  FakeCalDavSite site;
  // An unparsable principal href is Unexpected and ends the search at once, whereas an unexpected
  // answer from a candidate is only remembered.
  site.set("/", principal_reply("http://[::1/"));
  auto client = client_for(site.url("/"));
  const auto error = tasks_core::failure_of(discover_principal(*client, discovery_candidates(url_of(site.url("/")))));
  EXPECT_EQ(error.kind, CoreError::Kind::Unexpected);
  EXPECT_EQ(tasks_core::core_error_message(error).rfind("Unexpected server response: ", 0), 0u);
  EXPECT_EQ(site.paths().size(), 1u);  // no further candidate is tried

  // User information in a named address is dropped.
  site.set("/", principal_reply(site.origin().replace(0, 7, "http://bob:pw@") + "/principals/alice/"));
  EXPECT_EQ(href_of(discover_principal(*client, {url_of(site.url("/"))})), site.url("/principals/alice/"));

  // An https account never moves to plain http.
  FakeCalDavSite secure(true);
  secure.set("/", principal_reply("http://127.0.0.1:1/principals/alice/"));
  // This client accepts the site's certificate, so the refusal below comes from the http principal
  // and not from TLS.
  auto lenient = client_for(secure.url("/"), true);
  const auto insecure = tasks_core::failure_of(discover_principal(*lenient, {url_of(secure.url("/"))}));
  EXPECT_EQ(insecure.kind, CoreError::Kind::Unexpected);
  EXPECT_NE(insecure.text.find("insecure"), std::string::npos) << insecure;

  // Nor does its calendar home (a client of its own would send the password there in clear).
  secure.set("/p/", home_reply("/p/", "http://127.0.0.1:1/calendars/alice/"));
  const auto insecure_home = tasks_core::failure_of(discover_calendar_home(*lenient, url_of(secure.url("/p/"))));
  EXPECT_EQ(insecure_home.kind, CoreError::Kind::Unexpected);
  EXPECT_NE(insecure_home.text.find("insecure"), std::string::npos) << insecure_home;
}

TEST(DiscoveryTest, ARefusedRedirectToPlainHttpIsToldNotAMissingService) {
  // The typed https address redirects to http, and so does one later candidate; the others hang up
  // or answer 404. What stopped the search was the refusal, and that is what the user reads.
  FakeCalDavSite plain;
  plain.set("/", principal_reply("/principals/alice/"));
  FakeCalDavSite secure(true);
  secure.set("/", ScriptedReply::redirect(301, plain.url("/")));
  secure.set("/dav.php/", ScriptedReply::with(ScriptedReply::Action::Close));
  secure.set("/.well-known/caldav", ScriptedReply::redirect(301, plain.url("/dav.php/")));
  auto client = client_for(secure.url("/"), true);
  const auto error = tasks_core::failure_of(discover_principal(*client, discovery_candidates(url_of(secure.url("/")))));
  // Both redirects to plain http are refused before plain is contacted. The refusal at
  // /.well-known/caldav comes after the hang-up at /dav.php/, so it is the last remembered
  // failure, and the final 404 replaces nothing.
  EXPECT_EQ(tasks_core::core_error_message(error),
            "Unexpected server response: The server redirected to an insecure (http) address");
  EXPECT_TRUE(plain.paths().empty());
  EXPECT_EQ(secure.paths().size(), 5u);  // every candidate was still asked
}

// The home set is searched across every response, unlike the principal. The first response has
// none, the second only a blank href, and the third an empty href and then " calendars/ ". That
// href is trimmed and resolved against /principals/alice/ rather than the redirect target, so
// /second/ is never used.
TEST(DiscoveryTest, TheCalendarHomeIsTheFirstNonBlankHomeSetResolvedAgainstThePrincipal) {
  FakeCalDavSite site;
  // The principal is answered after a redirect; the home is still resolved against the principal.
  site.set("/principals/alice/", ScriptedReply::redirect(301, "/elsewhere/alice/"));
  site.set("/elsewhere/alice/",
           multistatus_reply(multistatus_xml(
               response_xml("/elsewhere/alice/", "<d:displayname>Alice</d:displayname>") +
               response_xml("/elsewhere/alice/", "<cal:calendar-home-set><d:href>  </d:href></cal:calendar-home-set>") +
               response_xml("/elsewhere/alice/",
                            "<cal:calendar-home-set><d:href/><d:href> calendars/ </d:href>"
                            "<d:href>/second/</d:href></cal:calendar-home-set>"))));
  auto client = client_for(site.url("/"));
  EXPECT_EQ(href_of(discover_calendar_home(*client, url_of(site.url("/principals/alice/")))),
            site.url("/principals/alice/calendars/"));
}

// principal_reply carries no home set, so it yields NoService. A status other than 207 is Http. A
// 207 that is not a multistatus, an unparsable home and a home whose scheme is not http are
// Unexpected.
TEST(DiscoveryTest, APrincipalWithoutAHomeOrAUsableAnswerFails) {
  struct Case {
    const char* name;
    ScriptedReply reply;
    CoreError::Kind expected;
  };
  const Case cases[] = {
      {"no home set", principal_reply("/principals/alice/"), CoreError::Kind::NoService},
      {"another status", ScriptedReply::answer(403, {}, "no"), CoreError::Kind::Http},
      {"not a multistatus", multistatus_reply("<x/>"), CoreError::Kind::Unexpected},
      {"an unresolvable home", home_reply("/p/", "http://[::1/"), CoreError::Kind::Unexpected},
      {"a home that is not http", home_reply("/p/", "mailto:alice@example.com"), CoreError::Kind::Unexpected},
  };
  for (const auto& c : cases) {
    FakeCalDavSite site;
    site.set("/p/", c.reply);
    auto client = client_for(site.url("/"));
    EXPECT_EQ(tasks_core::failure_of(discover_calendar_home(*client, url_of(site.url("/p/")))).kind, c.expected)
        << c.name;
  }
}
