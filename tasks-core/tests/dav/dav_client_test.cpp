/*
 * Runs the DAV client against ScriptedHttpServer, whose handler decides each reply and which
 * records every request it served, and checks what goes over the wire. A client from
 * build_http_client starts unchallenged. dav_request answers 401 challenges with Basic or Digest
 * and keeps that state and the Digest nonce count across calls. It follows redirects, refuses
 * https-to-http downgrades and sends credentials to no other origin, decodes bodies by charset,
 * and maps HTTP and transport failures to CoreError kinds. DigestServer checks each Digest hash
 * itself, so a request only succeeds when the client's hash, URI and nonce are right.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "base/log.hpp"
#include "dav/auth.hpp"
#include "dav/client.hpp"
#include "result_checks.hpp"
#include "scripted_http_server.hpp"

using namespace tasks_core;
using tasks_core::test::ScriptedHttpServer;
using tasks_core::test::ScriptedReply;
using tasks_core::test::ServedRequest;

namespace {

const Credentials kAlice{"alice", "secret"};

// Records a test failure for text that does not parse but still returns a URL, so a bad literal
// fails one expectation instead of aborting the test binary.
Url url_of(const std::string& text) {
  auto url = Url::parse(text);
  EXPECT_TRUE(url.ok()) << text;
  return url.ok() ? url.value() : Url::parse("http://invalid.test/").value();
}

// Returns nullptr, after a failed expectation, when the client cannot be built. Tests against the
// TLS server pass accept_invalid as true so that server's certificate does not end the call.
std::shared_ptr<DavClient> client_for(const std::string& base, Credentials credentials = kAlice,
                                      bool accept_invalid = false, HttpSettings settings = {}) {
  auto client = build_http_client(url_of(base), std::move(credentials), accept_invalid, std::move(settings));
  EXPECT_TRUE(client.ok());
  return client.ok() ? client.value() : nullptr;
}

// A Depth 0 PROPFIND without a body, the request most tests send.
Result<DavResponse> propfind(const DavClient& client, const std::string& url) {
  return dav_request(client, "PROPFIND", url_of(url), {{"Depth", "0"}}, std::nullopt);
}

ScriptedReply challenge(std::string value) {
  return ScriptedReply::answer(401, {{"WWW-Authenticate", std::move(value)}});
}

// Answers with the scripted replies in turn; the last one repeats.
ScriptedHttpServer::Handler in_turn(std::vector<ScriptedReply> replies) {
  // The counter is atomic and shared by every copy of the handler, so requests on different
  // threads still take successive replies, and any index past the end gets the last reply.
  auto index = std::make_shared<std::atomic<std::size_t>>(0);
  return [replies = std::move(replies), index](const ServedRequest&) {
    const std::size_t i = index->fetch_add(1);
    return replies[std::min(i, replies.size() - 1)];
  };
}

// Reads an Authorization header with parse_challenges, since its name=value list has the same
// syntax as a challenge. emplace keeps the first value of a repeated name.
std::map<std::string, std::string> digest_params(const std::string& authorization) {
  std::map<std::string, std::string> params;
  for (const auto& challenge : parse_challenges(authorization)) {
    if (!ascii_iequals(challenge.scheme, "Digest")) continue;
    for (const auto& [name, value] : challenge.params) params.emplace(name, value);
  }
  return params;
}

// A Digest (MD5, qop=auth) server that checks every response hash. The nonce changes when a
// test asks for it; a request with an old nonce then gets a stale challenge.
class DigestServer {
 public:
  // The handler captures this; server_ is declared last, so it is built after, and destroyed
  // before, the nonce state and mutex its handler uses.
  DigestServer() : server_([this](const ServedRequest& r) { return handle(r); }) {}

  ScriptedHttpServer& server() { return server_; }
  // Moves to nonce-1, nonce-2 and so on; requests signed with an older nonce are then answered as
  // stale.
  void renew_nonce() {
    std::lock_guard<std::mutex> lock(mutex_);
    nonce_ = "nonce-" + std::to_string(++generation_);
  }
  std::vector<std::string> counts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return counts_;
  }

 private:
  // Recomputes the MD5 qop=auth response from the header's own fields with the password secret. A
  // missing header, a wrong hash or a uri that differs from the request target gets a fresh
  // challenge. A correct hash over an old nonce gets a stale one. Only a fully current request
  // records its nc and gets 207.
  ScriptedReply handle(const ServedRequest& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string fresh = "Digest realm=\"BaikalDAV\", qop=\"auth\", algorithm=MD5, nonce=\"" + nonce_ + "\"";
    const auto authorization = r.header("Authorization");
    if (!authorization) return challenge(fresh);
    auto p = digest_params(*authorization);
    const std::string ha1 = digest_hash("MD5", p["username"] + ":" + p["realm"] + ":secret");
    const std::string ha2 = digest_hash("MD5", r.method + ":" + p["uri"]);
    const std::string expected =
        digest_hash("MD5", ha1 + ":" + p["nonce"] + ":" + p["nc"] + ":" + p["cnonce"] + ":" + p["qop"] + ":" + ha2);
    if (p["response"] != expected || p["uri"] != r.target) return challenge(fresh);
    if (p["nonce"] != nonce_) return challenge(fresh + ", stale=true");
    // Every accepted nc is kept in order of arrival, so tests can check counts for reuse.
    counts_.push_back(p["nc"]);
    return ScriptedReply::answer(207, {{"Content-Type", "application/xml; charset=utf-8"}}, "<ok/>");
  }

  // mutable so the const counts() can still lock it.
  mutable std::mutex mutex_;
  std::string nonce_ = "nonce-0";
  int generation_ = 0;
  std::vector<std::string> counts_;
  ScriptedHttpServer server_;
};

// The nc field of a request's Digest header; nullopt when the request had no Authorization, and an
// empty string when the header had no nc, since the map's operator[] inserts one.
std::optional<std::string> nc_of(const ServedRequest& r) {
  const auto authorization = r.header("Authorization");
  if (!authorization) return std::nullopt;
  return digest_params(*authorization)["nc"];
}

}  // namespace

// The mixed-case host comes back lower-cased in both host and base, and a new client has neither
// an auth state nor a nonce count.
TEST(DavClientTest, BuildKeepsTheLowerCaseHostAndStartsUnchallenged) {
  auto client = client_for("https://User:pw@DAV.Example.COM:8443/dav.php/");
  ASSERT_TRUE(client);
  EXPECT_EQ(client->host, "dav.example.com");
  EXPECT_EQ(client->base.href(), "https://dav.example.com:8443/dav.php/");  // no user information kept
  EXPECT_EQ(client->current_auth_state(), AuthState::unchallenged());
  EXPECT_EQ(client->current_nonce_count(), 0u);
}

// Two calls make three requests. The first call pays for an unauthenticated request and its retry;
// after that the client keeps the Basic state and sends credentials up front.
TEST(DavClientTest, BasicIsAnsweredOnceThenSentUpFront) {
  const std::string basic = basic_authorization(kAlice);
  ScriptedHttpServer server([&](const ServedRequest& r) {
    if (r.header("Authorization") == basic) return ScriptedReply::answer(207, {}, "<ok/>");
    return challenge("Basic realm=\"Radicale\"");
  });
  auto client = client_for(server.url("/"));
  ASSERT_EQ(ok_value(propfind(*client, server.url("/alice/"))).status, 207);
  ASSERT_EQ(ok_value(propfind(*client, server.url("/alice/"))).status, 207);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_FALSE(requests[0].has_header("Authorization"));  // a new client sends no credentials
  EXPECT_EQ(requests[1].header("Authorization"), basic);
  EXPECT_EQ(requests[2].header("Authorization"), basic);  // the next call needs no challenge
  EXPECT_EQ(client->current_auth_state(), AuthState::basic());
}

// Two calls make three requests: the initial 401, then one authenticated request per call, counted
// 00000001 and 00000002 on the same nonce. The query must appear in uri for the server to accept
// the hash.
TEST(DavClientTest, DigestNonceCountRunsAcrossCallsAndRestartsWithANewNonce) {
  DigestServer digest;
  auto client = client_for(digest.server().url("/"));
  const std::string url = digest.server().url("/dav.php/calendars/alice/?x=1");
  ASSERT_EQ(ok_value(propfind(*client, url)).status, 207);
  ASSERT_EQ(ok_value(propfind(*client, url)).status, 207);
  auto requests = digest.server().requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(nc_of(requests[1]), "00000001");
  EXPECT_EQ(nc_of(requests[2]), "00000002");

  // The server renews its nonce: the next call meets a stale challenge and answers it at once
  // with the new nonce, counting from 1 again.
  digest.renew_nonce();
  ASSERT_EQ(ok_value(propfind(*client, url)).status, 207);
  requests = digest.server().requests();
  // The stale 401 and its retry add two requests, five in all.
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(digest_params(*requests[4].header("Authorization"))["nonce"], "nonce-1");
  EXPECT_EQ(nc_of(requests[4]), "00000001");
  // The server accepted each count exactly once, and the renewal restarted counting at 1.
  EXPECT_EQ(digest.counts(), (std::vector<std::string>{"00000001", "00000002", "00000001"}));
}

// Each case is a sequence of replies, and requests counts what the server saw before the call
// ended. A wrong password gets one retry. A 401 without a usable or readable challenge gets none.
// A stale Digest earns exactly one more retry, not two.
TEST(DavClientTest, FailedAuthenticationEndsAfterTheAllowedRetries) {
  const std::string basic = "Basic realm=\"r\"";
  const std::string digest = "Digest realm=\"r\", nonce=\"n1\", qop=\"auth\"";
  const std::string stale = "Digest realm=\"r\", nonce=\"n2\", qop=\"auth\", stale=true";
  struct Case {
    std::string name;
    std::vector<ScriptedReply> replies;
    std::size_t requests;  // sent before the call ends
    bool authenticated;    // whether the call ends with an answer (207) rather than Auth
  };
  const std::vector<Case> cases = {
      {"wrong password", {challenge(basic)}, 2, false},
      {"no challenge", {ScriptedReply::answer(401)}, 1, false},
      {"unknown scheme only", {challenge("Bearer realm=\"r\"")}, 1, false},
      {"challenge with a byte beyond ASCII", {challenge("Basic realm=\"r\xC3\xA9\"")}, 1, false},
      {"digest without nonce", {challenge("Digest realm=\"r\"")}, 1, false},
      {"stale after the first retry", {challenge(digest), challenge(stale), ScriptedReply::answer(207)}, 3, true},
      {"stale twice", {challenge(digest), challenge(stale), challenge(stale)}, 3, false},
      {"not stale after the first retry", {challenge(digest), challenge(digest)}, 2, false},
  };
  for (const auto& c : cases) {
    // A fresh server and client for each case, so no auth state carries over between rows.
    ScriptedHttpServer server(in_turn(c.replies));
    auto client = client_for(server.url("/"));
    auto response = propfind(*client, server.url("/x"));
    if (c.authenticated) {
      EXPECT_EQ(ok_value(response).status, 207) << c.name;
    } else {
      EXPECT_EQ(failure_of(response), CoreError::auth()) << c.name;
    }
    EXPECT_EQ(server.request_count(), c.requests) << c.name;
  }
}

// Every status here, 303 included, resends the PUT with its headers and body to the Location
// resolved against the request URL. ../new/a.ics from /old/a.ics becomes /new/a.ics, and the
// response reports that final URL.
TEST(DavClientTest, RedirectsKeepMethodHeadersAndBody) {
  for (const std::uint16_t status : {301, 302, 303, 307, 308}) {
    ScriptedHttpServer server([&](const ServedRequest& r) {
      if (r.target == "/old/a.ics") return ScriptedReply::redirect(status, "../new/a.ics");
      return ScriptedReply::answer(201, {{"ETag", "\"e1\""}});
    });
    auto client = client_for(server.url("/"));
    const RequestBody body{"text/calendar; charset=utf-8", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"};
    auto response = dav_request(*client, "PUT", url_of(server.url("/old/a.ics")), {{"If-None-Match", "*"}}, body);
    ASSERT_EQ(ok_value(response).status, 201) << status;
    EXPECT_EQ(response->url.href(), server.url("/new/a.ics"));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target, "/new/a.ics");
    EXPECT_EQ(requests[1].method, "PUT") << status;
    EXPECT_EQ(requests[1].body, body.text) << status;
    EXPECT_EQ(requests[1].header("If-None-Match"), "*");
    EXPECT_EQ(requests[1].header("Content-Type"), body.content_type);
  }
}

// The redirect stays on the account's origin, so the Basic state already earned goes with the
// follow-up. The three requests are the challenge, the authenticated request to /dav and the one
// to /dav/.
TEST(DavClientTest, SameOriginRedirectKeepsCredentials) {
  const std::string basic = basic_authorization(kAlice);
  ScriptedHttpServer server([&](const ServedRequest& r) {
    if (r.header("Authorization") != basic) return challenge("Basic realm=\"r\"");
    if (r.target == "/dav") return ScriptedReply::redirect(302, "/dav/");
    return ScriptedReply::answer(207, {}, "<ok/>");
  });
  auto client = client_for(server.url("/"));
  auto response = propfind(*client, server.url("/dav"));
  ASSERT_EQ(ok_value(response).status, 207);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].target, "/dav/");
  EXPECT_EQ(requests[2].header("Authorization"), basic);
}

TEST(DavClientTest, CredentialsGoOnlyToTheAccountOrigin) {
  // Another origin on the same host (another port) never sees the account's credentials: a
  // challenge from it ends the call with a refusal that names it, and a plain answer from it is
  // returned.
  const std::string basic = basic_authorization(kAlice);
  ScriptedHttpServer other(in_turn({challenge("Basic realm=\"other\"")}));
  ScriptedHttpServer account([&](const ServedRequest& r) {
    if (r.header("Authorization") != basic) return challenge("Basic realm=\"r\"");
    return ScriptedReply::redirect(307, other.url("/elsewhere/"));
  });
  auto client = client_for(account.url("/"));
  // The account redirects the authenticated request to the other server. That server's challenge
  // ends the call with other_origin_error, and its one request carries no Authorization.
  EXPECT_EQ(failure_of(propfind(*client, account.url("/dav/"))),
            other_origin_error(*client, url_of(other.url("/elsewhere/"))));
  EXPECT_EQ(core_error_message(other_origin_error(*client, url_of(other.url("/elsewhere/")))),
            "Unexpected server response: The server sent the sign-in to another address, " + other.url("/elsewhere/") +
                ". The password is sent only to " + account.origin() +
                ", the address signed in to; if that other address is your server, sign in with it.");
  ASSERT_EQ(other.request_count(), 1u);
  EXPECT_FALSE(other.requests()[0].has_header("Authorization"));

  // Now the other origin answers directly, and its body comes back as the call's result, still
  // without credentials on any request it saw.
  other.set_handler([](const ServedRequest&) { return ScriptedReply::answer(207, {}, "<other/>"); });
  auto response = propfind(*client, account.url("/dav/"));
  EXPECT_EQ(ok_value(response).body, "<other/>");
  for (const auto& r : other.requests()) EXPECT_FALSE(r.has_header("Authorization"));

  // A request straight to another host name of the same machine carries no credentials either.
  const std::string localhost = "http://localhost:" + std::to_string(account.port()) + "/dav/";
  // localhost on the account's own port counts as another origin, so even a direct request to it
  // goes without Authorization, and the challenge it gets back ends in the same refusal.
  EXPECT_EQ(failure_of(propfind(*client, localhost)), other_origin_error(*client, url_of(localhost)));
  EXPECT_FALSE(account.requests().back().has_header("Authorization"));
}

// The server counts down in the path: /chainN/N redirects to /chain(N-1)/(N-1) until 0 answers.
// Nine redirects are followed, ten requests in all. A tenth redirect instead fails after ten
// requests as too many redirects, and so does the endless loop-a/loop-b pair.
TEST(DavClientTest, RedirectChainsAreLimited) {
  ScriptedHttpServer server([](const ServedRequest& r) {
    const std::string& t = r.target;
    // rfind from position 0 can only match at the start, so this is a prefix test.
    if (t.rfind("/chain", 0) == 0) {  // /chainN/M redirects M times more before answering
      const int remaining = std::stoi(t.substr(t.rfind('/') + 1));
      if (remaining == 0) return ScriptedReply::answer(207, {}, "<done/>");
      return ScriptedReply::redirect(302,
                                     "/chain" + std::to_string(remaining - 1) + "/" + std::to_string(remaining - 1));
    }
    if (t == "/loop-a") return ScriptedReply::redirect(301, "/loop-b");
    if (t == "/loop-b") return ScriptedReply::redirect(308, "/loop-a");
    return ScriptedReply::answer(404);
  });
  auto client = client_for(server.url("/"));
  auto nine = propfind(*client, server.url("/chain9/9"));
  ASSERT_EQ(ok_value(nine).status, 207);
  EXPECT_EQ(nine->url.href(), server.url("/chain0/0"));
  EXPECT_EQ(server.request_count(), 10u);

  // Resetting the record lets each check count only its own call's requests.
  server.clear_requests();
  EXPECT_EQ(failure_of(propfind(*client, server.url("/chain10/10"))), CoreError::unexpected("Too many redirects"));
  EXPECT_EQ(server.request_count(), 10u);

  server.clear_requests();
  EXPECT_EQ(failure_of(propfind(*client, server.url("/loop-a"))), CoreError::unexpected("Too many redirects"));
  EXPECT_EQ(server.request_count(), 10u);
}

// Some 3xx answers come back as they are after one request: a 304, a redirect with no Location,
// and one whose Location has a non-ASCII byte. A Location that does not parse, or one with a
// scheme other than those followed elsewhere, fails the call as Unexpected instead.
TEST(DavClientTest, RedirectsThatAreNotFollowed) {
  struct Case {
    std::string name;
    ScriptedReply reply;
    std::uint16_t status;  // the answer returned, or 0 when the call fails
    std::optional<CoreError> error;
  };
  const std::vector<Case> cases = {
      {"not modified", ScriptedReply::answer(304, {{"Location", "/x"}}), 304, std::nullopt},
      {"no location", ScriptedReply::answer(302, {}, "moved somewhere"), 302, std::nullopt},
      {"location beyond ASCII", ScriptedReply::answer(302, {{"Location", "/caf\xC3\xA9"}}, "body"), 302, std::nullopt},
      {"unreadable location", ScriptedReply::redirect(302, "http://[::1/"), 0, std::nullopt},
      {"other scheme", ScriptedReply::redirect(302, "ftp://127.0.0.1/x"), 0, std::nullopt},
  };
  for (const auto& c : cases) {
    ScriptedHttpServer server(in_turn({c.reply}));
    auto client = client_for(server.url("/"));
    auto response = propfind(*client, server.url("/start"));
    if (c.status != 0) {
      ASSERT_EQ(ok_value(response).status, c.status) << c.name;
      EXPECT_EQ(response->body, c.reply.body) << c.name;
      EXPECT_EQ(server.request_count(), 1u) << c.name;
    } else {
      const CoreError error = failure_of(response);
      EXPECT_EQ(error.kind, CoreError::Kind::Unexpected) << c.name;
      if (c.name == "unreadable location") {
        // Only the unparsable Location is checked for its text prefix.
        EXPECT_EQ(error.text.rfind("bad redirect: ", 0), 0u) << error.text;
      }
    }
  }
}

// An https client never follows a redirect to http and never sends to an http URL it is given, so
// the plain server sees nothing. The other way, from http to https, is followed, and the response
// reports the https URL.
TEST(DavClientTest, NeverDowngradesFromHttpsToHttp) {
  ScriptedHttpServer plain([](const ServedRequest&) { return ScriptedReply::answer(207, {}, "<plain/>"); });
  ScriptedHttpServer secure(
      [&](const ServedRequest& r) {
        if (r.target == "/to-plain") return ScriptedReply::redirect(301, plain.url("/x"));
        return ScriptedReply::answer(207, {}, "<secure/>");
      },
      true);
  const CoreError insecure = CoreError::unexpected("The server redirected to an insecure (http) address");

  // accept_invalid is true so the test server's certificate does not fail the call first.
  auto secure_client = client_for(secure.url("/"), kAlice, true);
  EXPECT_EQ(failure_of(propfind(*secure_client, secure.url("/to-plain"))), insecure);
  // An http address handed to the client of an https account is refused too, before sending.
  EXPECT_EQ(failure_of(propfind(*secure_client, plain.url("/y"))), insecure);
  EXPECT_EQ(plain.request_count(), 0u);

  // From http to https is followed.
  plain.set_handler([&](const ServedRequest&) { return ScriptedReply::redirect(302, secure.url("/calendars/")); });
  auto plain_client = client_for(plain.url("/"), kAlice, true);
  auto response = propfind(*plain_client, plain.url("/"));
  ASSERT_EQ(ok_value(response).body, "<secure/>");
  EXPECT_EQ(response->url.href(), secure.url("/calendars/"));
}

// The body is returned as UTF-8. A byte-order mark overrides the charset parameter. A charset that
// is unknown, or one on an unreadable media type, is ignored. Without a charset an invalid byte is
// replaced rather than kept.
TEST(DavClientTest, BodiesAreDecodedByTheirCharset) {
  struct Case {
    std::optional<std::string> content_type;
    std::string bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"text/xml; charset=iso-8859-1", "\x80 caf\xE9", "\xE2\x82\xAC caf\xC3\xA9"},
      {"text/xml; charset=\"Windows-1252\"", "\xE9", "\xC3\xA9"},
      {"application/xml; charset=utf-8", std::string("\xFF\xFE<\0a\0/\0>\0", 10), "<a/>"},  // BOM wins
      {"text/xml; charset=iso-8859-1", "\xEF\xBB\xBF\xC3\xA9", "\xC3\xA9"},
      {"text/xml", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"text/xml; charset=no-such-charset", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"this is not a media type; charset=iso-8859-1", "\xC3\xA9", "\xC3\xA9"},
      {std::nullopt, "a\xFF", "a\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    ScriptedHttpServer server([&](const ServedRequest&) {
      std::vector<std::pair<std::string, std::string>> headers;
      if (c.content_type) headers.emplace_back("Content-Type", *c.content_type);
      return ScriptedReply::answer(207, headers, c.bytes);
    });
    auto client = client_for(server.url("/"));
    EXPECT_EQ(ok_value(propfind(*client, server.url("/"))).body, c.text) << c.content_type.value_or("(none)");
  }
}

// media_type_charset returns the charset value without quotes, matches the name case-insensitively
// and takes the first when it repeats. A trailing semicolon is allowed. It returns nullopt for a
// type without a slash, a parameter with no value, an unclosed quote or a control byte in the
// value.
TEST(DavClientTest, MediaTypeCharsetParameter) {
  struct Case {
    std::string value;
    std::optional<std::string> charset;
  };
  const Case cases[] = {
      {"text/xml; charset=utf-8", "utf-8"},
      {"text/xml;CHARSET=\"ISO-8859-1\"", "ISO-8859-1"},
      {"text/xml; a=b; charset=koi8-r; charset=utf-8", "koi8-r"},
      {"text/xml; charset=utf-8;", "utf-8"},
      {"text/xml", std::nullopt},
      {"text; charset=utf-8", std::nullopt},
      {"text/xml; charset", std::nullopt},
      {"text/xml; charset=\"open", std::nullopt},
      {"text/xml; charset=utf-8\x01", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(media_type_charset(c.value), c.charset) << c.value;
}

// The first message element directly under the root, here namespaced, is used trimmed. If it is
// blank, nested deeper or is the root itself, the status's reason phrase is used, or "Unexpected
// response" for a code without one. A 401 maps to the auth error whatever its body says.
TEST(DavClientTest, ErrorFromResponse) {
  struct Case {
    std::uint16_t status;
    std::string body;
    CoreError error;
  };
  const std::vector<Case> cases = {
      {403,
       "<?xml version=\"1.0\"?>\n<d:error xmlns:d=\"DAV:\" xmlns:s=\"http://sabredav.org/ns\">"
       "<s:sabredav-version>1.8</s:sabredav-version><s:exception>Forbidden</s:exception>"
       "<s:message>\n  Access denied  \n</s:message></d:error>",
       CoreError::http(403, "Access denied")},
      {404, "<html><body><h1>Not here</h1></body></html>", CoreError::http(404, "Not Found")},
      {599, "", CoreError::http(599, "Unexpected response")},
      {401, "<error><message>ignored</message></error>", CoreError::auth()},
      {500, "<e><message> </message><message>second</message></e>", CoreError::http(500, "Internal Server Error")},
      {412, "<e><inner><message>nested</message></inner></e>", CoreError::http(412, "Precondition Failed")},
      {203, "not xml", CoreError::http(203, "Non Authoritative Information")},
      {418, "<x:message xmlns:x=\"urn:x\">root itself</x:message>", CoreError::http(418, "I'm a teapot")},
  };
  for (const auto& c : cases) {
    DavResponse response;
    response.status = c.status;
    response.body = c.body;
    EXPECT_EQ(error_from_response(response), c.error) << c.status;
  }
}

// The message text is kept as given, but the kind follows the stage. TLS is Tls, connecting or a
// broken exchange is Network, and forming the request or a body cut short is Unexpected. Any
// timeout becomes Network with a fixed wording in place of the library's.
TEST(DavClientTest, ErrorFromTransportUsesTheFailureKindNotItsWords) {
  using Stage = TransportFailure::Stage;
  struct Case {
    Stage stage;
    bool timed_out;
    std::string message;
    CoreError error;
  };
  const std::vector<Case> cases = {
      {Stage::Tls, false, "SSL certificate problem: self-signed certificate",
       CoreError::tls("SSL certificate problem: self-signed certificate")},
      // A connection dropped on an established TLS connection is a network failure.
      {Stage::Exchanging, false, "OpenSSL SSL_read: Connection reset by peer",
       CoreError::network("OpenSSL SSL_read: Connection reset by peer")},
      {Stage::Exchanging, true, "Timeout was reached", CoreError::network("the connection timed out")},
      {Stage::ReadingBody, true, "Timeout was reached", CoreError::network("the connection timed out")},
      {Stage::Connecting, false, "Connection refused", CoreError::network("Connection refused")},
      {Stage::Forming, false, "invalid HTTP header value for X",
       CoreError::unexpected("invalid HTTP header value for X")},
      {Stage::ReadingBody, false, "transfer closed", CoreError::unexpected("transfer closed")},
  };
  for (const auto& c : cases) {
    TransportFailure failure;
    failure.stage = c.stage;
    failure.timed_out = c.timed_out;
    failure.message = c.message;
    EXPECT_EQ(error_from_transport(failure), c.error) << c.message;
  }
}

// The same mapping end to end. The server's certificate fails as Tls unless accept_invalid is set.
// A stopped server gives Connection refused. A stalled one hits total_timeout. A reply cut off
// mid-body is Unexpected, and a connection closed without a reply is Network.
TEST(DavClientTest, RequestsWithoutAnAnswerMapToErrorKinds) {
  ScriptedHttpServer secure([](const ServedRequest&) { return ScriptedReply::answer(207, {}, "<ok/>"); }, true);
  const CoreError tls = failure_of(propfind(*client_for(secure.url("/")), secure.url("/")));
  EXPECT_EQ(tls.kind, CoreError::Kind::Tls);
  EXPECT_NE(tls.text.find("certificate"), std::string::npos) << tls.text;
  EXPECT_EQ(ok_value(propfind(*client_for(secure.url("/"), kAlice, true), secure.url("/"))).status, 207);

  ScriptedHttpServer refusing([](const ServedRequest&) { return ScriptedReply::answer(200); });
  const std::string refused_url = refusing.url("/");
  refusing.stop();
  EXPECT_EQ(failure_of(propfind(*client_for(refused_url), refused_url)), CoreError::network("Connection refused"));

  ScriptedHttpServer silent([](const ServedRequest&) { return ScriptedReply::with(ScriptedReply::Action::Stall); });
  HttpSettings quick;
  // 300 ms keeps the stalled request short.
  quick.total_timeout = std::chrono::milliseconds(300);
  EXPECT_EQ(failure_of(propfind(*client_for(silent.url("/"), kAlice, false, quick), silent.url("/"))),
            CoreError::network("the connection timed out"));

  ScriptedHttpServer truncating([](const ServedRequest&) {
    return ScriptedReply{207, "Multi-Status", {}, "<d:multistatus", ScriptedReply::Action::Truncate};
  });
  EXPECT_EQ(failure_of(propfind(*client_for(truncating.url("/")), truncating.url("/"))).kind,
            CoreError::Kind::Unexpected);

  ScriptedHttpServer closing([](const ServedRequest&) { return ScriptedReply::with(ScriptedReply::Action::Close); });
  EXPECT_EQ(failure_of(propfind(*client_for(closing.url("/")), closing.url("/"))).kind, CoreError::Kind::Network);
}

// A CR LF in a header value fails the call as Unexpected before anything is sent. With a user name
// that holds a line break, the first unauthenticated request still goes out and draws the Digest
// challenge, but no answer to it is ever sent.
TEST(DavClientTest, ControlCharactersNeverReachTheServer) {
  ScriptedHttpServer server(in_turn({challenge("Digest realm=\"r\", nonce=\"n\", qop=\"auth\"")}));
  auto client = client_for(server.url("/"));
  auto injected =
      dav_request(*client, "PROPFIND", url_of(server.url("/")), {{"Depth", "0\r\nX-Evil: 1"}}, std::nullopt);
  EXPECT_EQ(failure_of(injected).kind, CoreError::Kind::Unexpected);
  EXPECT_EQ(server.request_count(), 0u);

  // A user name with a line break cannot smuggle a header through the Digest answer.
  auto broken = client_for(server.url("/"), Credentials{"alice\r\nX-Evil: 1", "secret"});
  EXPECT_EQ(failure_of(propfind(*broken, server.url("/"))).kind, CoreError::Kind::Unexpected);
  EXPECT_EQ(server.request_count(), 1u);  // only the first request, without credentials
  for (const auto& r : server.requests()) EXPECT_FALSE(r.has_header("X-Evil"));
}

// At default log levels a refused connection logs nothing. At Debug for the dav target it logs
// exactly one record that starts with request failed: and names both the URL and the transport
// message.
TEST(DavClientTest, TransportFailuresAreLoggedAtDebugLevelOnly) {
  ScriptedHttpServer refusing([](const ServedRequest&) { return ScriptedReply::answer(200); });
  const std::string url = refusing.url("/secret-path/");
  refusing.stop();
  auto client = client_for(url);
  LogCapture capture;
  reset_log_levels();
  ASSERT_FALSE(propfind(*client, url).ok());
  EXPECT_FALSE(capture.contains("request failed: "));

  set_log_level(log_target::dav, LogLevel::Debug);
  ASSERT_FALSE(propfind(*client, url).ok());
  // Reset before the assertions below, so a failing one cannot leave Debug on for later tests.
  reset_log_levels();
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].target, log_target::dav);
  EXPECT_EQ(records[0].message.rfind("request failed: ", 0), 0u);
  EXPECT_NE(records[0].message.find("/secret-path/"), std::string::npos);  // names the URL
  EXPECT_NE(records[0].message.find("Connection refused"), std::string::npos);
}

// Six threads make five calls each on one client, after a first call set up Digest. Every call
// must pass the server's hash check, each accepted count must be distinct, and the client's count
// ends at 31: one for the first call plus thirty.
TEST(DavClientTest, ConcurrentDigestCallsEachTakeTheirOwnNonceCount) {
  DigestServer digest;
  auto client = client_for(digest.server().url("/"));
  ASSERT_EQ(ok_value(propfind(*client, digest.server().url("/"))).status, 207);
  std::vector<std::thread> threads;
  std::atomic<int> answered{0};
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&, i] {
      for (int j = 0; j < 5; ++j) {
        auto r = propfind(*client, digest.server().url("/t" + std::to_string(i) + "/" + std::to_string(j)));
        if (r.ok() && r->status == 207) ++answered;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(answered.load(), 30);
  const auto counts = digest.counts();
  EXPECT_EQ(std::set<std::string>(counts.begin(), counts.end()).size(), counts.size());  // no count used twice
  EXPECT_EQ(client->current_nonce_count(), 31u);
}

TEST(DavClientTest, AnOversizedChallengeIsNamedAsSuch) {
  // A Digest nonce too large for the answer's header to be read: one field of 200 KB, or folded
  // lines of 2.7 MB in all. Either is an answer that cannot be read, never a server out of reach.
  std::string folded = "Digest realm=\"r\", qop=\"auth\", nonce=\"";
  // Thirty 90 000-byte pieces, each followed by CR LF and a space that folds the header onto the
  // next line, make the 2.7 MB value.
  for (int i = 0; i < 30; ++i) folded += std::string(90'000, 'n') + "\r\n ";
  folded += "\"";
  const std::string long_field = "Digest realm=\"r\", qop=\"auth\", nonce=\"" + std::string(200'000, 'n') + "\"";
  for (const std::string& value : {long_field, folded}) {
    ScriptedHttpServer server(in_turn({challenge(value), ScriptedReply::answer(207)}));
    auto client = client_for(server.url("/"));
    const CoreError error = failure_of(propfind(*client, server.url("/x")));
    // Both oversized challenges must fail as Unexpected with kHeaderTooLargeMessage, not as a
    // Network error.
    EXPECT_EQ(error, CoreError::unexpected(std::string(kHeaderTooLargeMessage))) << core_error_message(error);
  }
  // A large nonce that the header can hold is answered as usual.
  ScriptedHttpServer server(
      in_turn({challenge("Digest realm=\"r\", qop=\"auth\", nonce=\"" + std::string(60'000, 'n') + "\""),
               ScriptedReply::answer(207)}));
  auto client = client_for(server.url("/"));
  EXPECT_EQ(ok_value(propfind(*client, server.url("/x"))).status, 207);
}
