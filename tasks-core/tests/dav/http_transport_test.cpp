/*
 * Drives HttpTransport::perform against a ScriptedHttpServer on loopback and checks both sides of
 * each exchange: what the server recorded on the wire, and what came back as an HttpAnswer or a
 * TransportFailure. Each test scripts the server's reply per request target, builds a transport
 * with chosen HttpSettings, and then inspects either the answer's status, headers and body or the
 * failure's stage, timed_out, message and may_have_reached. The KeepBody callbacks decide, per
 * answer, whether its body is read into the answer or discarded. answer_of and failure_of turn the
 * unexpected variant alternative into a recorded failure plus an empty value, so a test keeps
 * running and reports every mismatch.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "dav/http_transport.hpp"
#include "scripted_http_server.hpp"

using namespace tasks_core;
using tasks_core::test::ScriptedHttpServer;
using tasks_core::test::ScriptedReply;
using tasks_core::test::ServedRequest;
using Stage = TransportFailure::Stage;

namespace {

// Passing no settings gives a value-initialised HttpSettings, so such tests get the transport's
// default timeout, TLS verification and body limit.
std::unique_ptr<HttpTransport> make_transport(HttpSettings settings = {}) {
  auto created = HttpTransport::create(std::move(settings));
  EXPECT_TRUE(created.ok());
  return std::move(created).value();
}

// A KeepBody gets the status and headers and says whether the body is wanted: kKeep always asks
// for it, while kDrop never does, so the transport has to read past the body and discard it.
const KeepBody kKeep = [](std::uint16_t, const HttpHeaders&) { return true; };
const KeepBody kDrop = [](std::uint16_t, const HttpHeaders&) { return false; };

HttpRequest get(std::string url) {
  HttpRequest r;
  r.method = "GET";
  r.url = std::move(url);
  return r;
}

// On a failure this records a non-fatal test failure carrying the transport's description and
// returns a default HttpAnswer, so the calling test goes on and its later expectations fail
// visibly as well.
HttpAnswer answer_of(const std::variant<HttpAnswer, TransportFailure>& outcome) {
  if (const auto* failure = std::get_if<TransportFailure>(&outcome)) {
    ADD_FAILURE() << "request failed: " << failure->description;
    return {};
  }
  return std::get<HttpAnswer>(outcome);
}

// This mirrors answer_of: when the request was answered, it records the unexpected status and
// returns a default TransportFailure.
TransportFailure failure_of(const std::variant<HttpAnswer, TransportFailure>& outcome) {
  if (const auto* failure = std::get_if<TransportFailure>(&outcome)) return *failure;
  ADD_FAILURE() << "request got an answer with status " << std::get<HttpAnswer>(outcome).status;
  return {};
}

// A loopback port with nothing listening on it.
std::uint16_t closed_port() {
  // Binding to port 0 lets the kernel pick a free port, and getsockname reads back which one it
  // chose. The socket is closed without ever listening, so a later connect to that port is
  // refused.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace

// The server answers with two header fields whose names differ only in case, and
// values("SET-THING") must return both in their order. Answer headers are therefore looked up
// without regard to case, and repeats are kept.
TEST(HttpTransportTest, SendsTheRequestAsGivenAndCapturesTheAnswer) {
  ScriptedHttpServer server([](const ServedRequest&) {
    return ScriptedReply::answer(207, {{"DAV", "1"}, {"Set-Thing", "a"}, {"set-thing", "b"}}, "<body/>");
  });
  auto transport = make_transport();
  HttpRequest request;
  request.method = "PROPFIND";
  // The percent-escape and the '..' segment would change the target if either were decoded or
  // collapsed, so the server must see them byte for byte.
  request.url = server.url("/dav/a%20b/../c/");
  request.headers.add("Depth", "1");
  request.headers.add("X-Twice", "one");
  request.headers.add("X-Twice", "two");
  request.headers.add("X-Empty", "");
  request.headers.add("Content-Type", "application/xml; charset=utf-8");
  const std::string body = "<propfind/>";
  request.body = body;

  const HttpAnswer answer = answer_of(transport->perform(request, kKeep));
  EXPECT_EQ(answer.status, 207);
  EXPECT_EQ(answer.body, "<body/>");
  EXPECT_TRUE(answer.body_kept);
  EXPECT_EQ(answer.headers.values("SET-THING"), (std::vector<std::string>{"a", "b"}));
  ASSERT_NE(answer.headers.first("dav"), nullptr);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const ServedRequest& sent = requests[0];
  EXPECT_EQ(sent.method, "PROPFIND");
  EXPECT_EQ(sent.target, "/dav/a%20b/../c/");  // the path goes out as written
  EXPECT_EQ(sent.body, body);
  // The request sets no User-Agent, so this value is one the transport adds to every request.
  EXPECT_EQ(sent.header("User-Agent"), "Quorvel/1.0.0");
  EXPECT_EQ(sent.header("Content-Type"), "application/xml; charset=utf-8");
  EXPECT_EQ(sent.header("X-Empty"), "");
  // No Expect header goes out with the body, so the server is never asked for an interim 100
  // before the body is sent.
  EXPECT_FALSE(sent.has_header("Expect"));
  EXPECT_FALSE(sent.has_header("Authorization"));
  std::vector<std::string> twice;
  // Repeated request headers must go out as separate lines in the order they were added, not
  // merged into one.
  for (const auto& [n, v] : sent.headers) {
    if (n == "X-Twice") twice.push_back(v);
  }
  EXPECT_EQ(twice, (std::vector<std::string>{"one", "two"}));
}

// Each case breaks one rule: a CR LF in a value, which would end the header line early; a NUL or
// DEL in a value; a space in a name; an empty name; or a space or newline in the method. Every
// case must fail at Stage::Forming, and the request count below proves that none reached the
// server.
TEST(HttpTransportTest, RefusesInvalidMethodsAndHeadersBeforeSending) {
  ScriptedHttpServer server([](const ServedRequest&) { return ScriptedReply::answer(200); });
  auto transport = make_transport();
  struct Case {
    std::string method, name, value;
  };
  const Case cases[] = {
      {"GET", "Authorization", "Basic x\r\nX-Injected: 1"},
      {"GET", "X-A", std::string("a\0b", 3)},
      {"GET", "X-A", "a\x7F"},
      {"GET", "X A", "v"},
      {"GET", "", "v"},
      {"GE T", "X-A", "v"},
      {"GET\n", "X-A", "v"},
  };
  for (const auto& c : cases) {
    HttpRequest request = get(server.url("/"));
    request.method = c.method;
    request.headers.add(c.name, c.value);
    const TransportFailure failure = failure_of(transport->perform(request, kKeep));
    EXPECT_EQ(failure.stage, Stage::Forming) << c.method << " " << c.name;
  }
  EXPECT_EQ(server.request_count(), 0u);
  // Tabs and bytes beyond ASCII are allowed in values.
  HttpRequest request = get(server.url("/"));
  // The tab and the bytes above 0x7F must pass the same check that rejected the cases above.
  request.headers.add("X-A", "a\tb \xC3\xA9");
  EXPECT_EQ(answer_of(transport->perform(request, kKeep)).status, 200);
}

// The 302 carries a 5000-byte body that kDrop refuses. The answer keeps the headers but no body,
// and the second request reuses the same connection. A connection count of one shows the unwanted
// body was read off the connection rather than the connection being closed.
TEST(HttpTransportTest, DrainsUnwantedBodiesAndKeepsTheConnection) {
  ScriptedHttpServer server([](const ServedRequest& r) {
    if (r.target == "/moved") return ScriptedReply::answer(302, {{"Location", "/x"}}, std::string(5000, 'x'));
    return ScriptedReply::answer(200, {}, "fine");
  });
  auto transport = make_transport();
  const HttpAnswer moved = answer_of(transport->perform(get(server.url("/moved")), kDrop));
  EXPECT_EQ(moved.status, 302);
  EXPECT_FALSE(moved.body_kept);
  EXPECT_TRUE(moved.body.empty());
  ASSERT_NE(moved.headers.first("location"), nullptr);
  EXPECT_EQ(*moved.headers.first("location"), "/x");
  EXPECT_EQ(answer_of(transport->perform(get(server.url("/x")), kKeep)).body, "fine");
  EXPECT_EQ(server.connection_count(), 1);  // kept alive across both
}

TEST(HttpTransportTest, InterimAnswersDoNotLeaveTheirHeadersBehind) {
  ScriptedHttpServer server([](const ServedRequest&) {
    // The raw reply holds a 102 interim answer and then the final 200. The final 200 carries a
    // folded header line, which is joined to the line before it by one space: "2" plus " folded"
    // gives "2 folded".
    return ScriptedReply::with(ScriptedReply::Action::Raw,
                               "HTTP/1.1 102 Processing\r\nX-Early: 1\r\n\r\n"
                               "HTTP/1.1 200 OK\r\nX-Late: 2\r\n folded\r\nContent-Length: 2\r\n\r\nok");
  });
  auto transport = make_transport();
  const HttpAnswer answer = answer_of(transport->perform(get(server.url("/")), kKeep));
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.headers.first("X-Early"), nullptr);
  ASSERT_NE(answer.headers.first("X-Late"), nullptr);
  EXPECT_EQ(*answer.headers.first("X-Late"), "2 folded");
  EXPECT_EQ(answer.body, "ok");
}

// The reply is cut short inside its body. With kKeep the request fails at ReadingBody, not by
// timeout, and the description names the URL. With kDrop the same reply still yields the 207
// answer, because the missing bytes were never wanted.
TEST(HttpTransportTest, TruncatedBodyFailsOnlyWhenTheBodyIsWanted) {
  ScriptedHttpServer server([](const ServedRequest&) {
    return ScriptedReply{207, "Multi-Status", {}, "<partial", ScriptedReply::Action::Truncate};
  });
  auto transport = make_transport();
  const TransportFailure failure = failure_of(transport->perform(get(server.url("/")), kKeep));
  EXPECT_EQ(failure.stage, Stage::ReadingBody);
  EXPECT_FALSE(failure.timed_out);
  EXPECT_FALSE(failure.message.empty());
  EXPECT_NE(failure.description.find(server.url("/")), std::string::npos);

  EXPECT_EQ(answer_of(transport->perform(get(server.url("/")), kDrop)).status, 207);
}

// Three ways of not getting an answer map to three stages: a refused connection is Connecting and
// carries the system's error text; a server that closes after the request is Exchanging; and a
// non-http scheme is Forming, before any connection is made.
TEST(HttpTransportTest, ConnectionFailuresAreToldApart) {
  auto transport = make_transport();
  const TransportFailure refused =
      failure_of(transport->perform(get("http://127.0.0.1:" + std::to_string(closed_port()) + "/"), kKeep));
  EXPECT_EQ(refused.stage, Stage::Connecting);
  EXPECT_EQ(refused.message, "Connection refused");

  ScriptedHttpServer closing([](const ServedRequest&) { return ScriptedReply::with(ScriptedReply::Action::Close); });
  const TransportFailure closed = failure_of(transport->perform(get(closing.url("/")), kKeep));
  EXPECT_EQ(closed.stage, Stage::Exchanging);
  EXPECT_FALSE(closed.timed_out);

  const TransportFailure ftp = failure_of(transport->perform(get("ftp://127.0.0.1/x"), kKeep));
  EXPECT_EQ(ftp.stage, Stage::Forming);
}

// A failed write that never reached the server is told from one that may have: only the latter
// leaves its outcome to be learnt from the server.
TEST(HttpTransportTest, AFailedRequestSaysWhetherItMayHaveReachedTheServer) {
  // On the plain server, /close ends the connection after the request, /cut truncates a 201, and
  // every other target stalls. The server built with true serves TLS with a certificate that
  // default settings reject, as CertificateChecksFollowTheSetting shows. Sending https to the
  // plain port leaves the TLS handshake unanswered.
  ScriptedHttpServer plain([](const ServedRequest& request) {
    if (request.target == "/close") return ScriptedReply::with(ScriptedReply::Action::Close);
    if (request.target == "/cut") return ScriptedReply{201, "Created", {}, "<partial", ScriptedReply::Action::Truncate};
    return ScriptedReply::with(ScriptedReply::Action::Stall);
  });
  ScriptedHttpServer tls([](const ServedRequest&) { return ScriptedReply::answer(201); }, true);
  const std::string plain_port = std::to_string(plain.port());
  struct Case {
    const char* what;
    std::string url;
    bool may_have_reached;
  };
  const Case cases[] = {
      {"connection refused", "http://127.0.0.1:" + std::to_string(closed_port()) + "/x", false},
      {"certificate refused", tls.url("/x"), false},
      {"TLS handshake never answered", "https://127.0.0.1:" + plain_port + "/x", false},
      {"not an http URL", "ftp://127.0.0.1/x", false},
      {"closed after the request", plain.url("/close"), true},
      {"answer cut short", plain.url("/cut"), true},
      {"no answer in time", plain.url("/stall"), true},
  };
  // The 500 ms total timeout keeps the stall case short. One transport serves every case in turn,
  // so each case also checks that an earlier failure does not alter the next one's result.
  HttpSettings settings;
  settings.total_timeout = std::chrono::milliseconds(500);
  auto transport = make_transport(settings);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HttpRequest request = get(c.url);
    request.method = "PUT";
    request.body = std::string_view("BEGIN:VCALENDAR\r\n");
    EXPECT_EQ(failure_of(transport->perform(request, kKeep)).may_have_reached, c.may_have_reached);
  }
}

// A kept-alive connection that dies before any answer byte: libcurl sends a safe request again on a
// fresh connection by itself, but never one that changes something, which goes on a connection of
// its own and whose lost answer is the caller's to settle.
TEST(HttpTransportTest, ARequestThatChangesSomethingIsNeverSentTwice) {
  // For each method, a fresh server answers its first /dies request by closing the connection
  // without an answer and answers every later request with 200. The /warm request beforehand opens
  // a kept-alive connection, so /dies goes out on a connection that is already in use.
  for (const char* method : {"GET", "PROPFIND", "PUT", "DELETE", "PROPPATCH", "MKCALENDAR"}) {
    SCOPED_TRACE(method);
    const bool safe = std::string_view(method) == "GET" || std::string_view(method) == "PROPFIND";
    // Among these six methods, only GET and PROPFIND must count as not changing server state.
    EXPECT_EQ(changes_server_state(method), !safe);
    std::atomic<bool> died{false};
    ScriptedHttpServer server([&](const ServedRequest& request) {
      // exchange returns the previous value, so only the first /dies request gets Close and any
      // repeat of it is answered.
      if (request.target != "/dies" || died.exchange(true)) return ScriptedReply::answer(200, {}, "ok");
      return ScriptedReply::with(ScriptedReply::Action::Close);
    });
    auto transport = make_transport();
    ASSERT_EQ(answer_of(transport->perform(get(server.url("/warm")), kKeep)).status, 200);
    HttpRequest request = get(server.url("/dies"));
    request.method = method;
    if (std::string_view(method) == "PUT") request.body = std::string_view("BEGIN:VCALENDAR\r\n");
    const auto outcome = transport->perform(request, kKeep);
    // Counts how often /dies reached the server. A safe method is sent twice, and its second send
    // is answered. Any other method is sent once and fails at Exchanging.
    std::size_t sent = 0;
    for (const auto& served : server.requests()) sent += served.target == "/dies" ? 1 : 0;
    if (safe) {
      EXPECT_EQ(sent, 2u);
      EXPECT_EQ(answer_of(outcome).status, 200);
    } else {
      EXPECT_EQ(sent, 1u);
      EXPECT_EQ(failure_of(outcome).stage, Stage::Exchanging);
    }
  }
}

// The server never answers, and the 300 ms total timeout must end the request with timed_out set.
TEST(HttpTransportTest, SilentServerTimesOut) {
  ScriptedHttpServer server([](const ServedRequest&) { return ScriptedReply::with(ScriptedReply::Action::Stall); });
  HttpSettings settings;
  settings.total_timeout = std::chrono::milliseconds(300);
  auto transport = make_transport(settings);
  const TransportFailure failure = failure_of(transport->perform(get(server.url("/")), kKeep));
  EXPECT_TRUE(failure.timed_out);
}

// In a child process: abandoning requests cannot be undone.
TEST(HttpTransportDeathTest, AbandoningEndsARequestToAServerThatNeverAnswersAndRefusesLaterOnes) {
  // The threadsafe style starts the child afresh and runs only this test there, so the thread
  // created inside the death-test block works in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child passes only if all of these hold: the in-flight request fails without timing out and
  // with "abandoned" in its message; the later request fails with the same message; and the server
  // saw just one request. std::_Exit ends the child without running destructors, so the result is
  // carried by the exit code alone, and the printed description must contain "abandoned".
  EXPECT_EXIT(
      {
        ScriptedHttpServer server(
            [](const ServedRequest&) { return ScriptedReply::with(ScriptedReply::Action::Stall); });
        auto transport = make_transport();  // the default minute of patience
        HttpRequest request = get(server.url("/"));
        std::thread abandon([&] {
          while (server.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
          // This runs only after the server has recorded the request, so the abandonment hits a
          // request in flight rather than one not yet sent.
          abandon_all_requests();
        });
        const auto first = transport->perform(request, kKeep);
        abandon.join();
        const auto* in_flight = std::get_if<TransportFailure>(&first);
        const auto later = transport->perform(request, kKeep);
        const auto* refused = std::get_if<TransportFailure>(&later);
        const bool ok = in_flight && !in_flight->timed_out &&
                        in_flight->message.find("abandoned") != std::string::npos && refused &&
                        refused->message == in_flight->message && server.requests().size() == 1;
        std::fprintf(stderr, "%s\n", in_flight ? in_flight->description.c_str() : "answered");
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "abandoned");
}

// The 100-byte body exceeds the 10-byte limit, so reading fails at ReadingBody, and the message
// quotes the configured limit.
TEST(HttpTransportTest, OversizedBodyIsRefused) {
  ScriptedHttpServer server([](const ServedRequest&) { return ScriptedReply::answer(200, {}, std::string(100, 'x')); });
  HttpSettings settings;
  settings.max_body_bytes = 10;
  auto transport = make_transport(settings);
  const TransportFailure failure = failure_of(transport->perform(get(server.url("/")), kKeep));
  EXPECT_EQ(failure.stage, Stage::ReadingBody);
  EXPECT_EQ(failure.message, "the answer's body is larger than 10 bytes");
}

// With default settings, the server's certificate is rejected at Stage::Tls and the message
// mentions the certificate. With verify_tls off, a separate transport reads the same server's
// body.
TEST(HttpTransportTest, CertificateChecksFollowTheSetting) {
  ScriptedHttpServer server([](const ServedRequest&) { return ScriptedReply::answer(207, {}, "<ok/>"); }, true);
  const TransportFailure failure = failure_of(make_transport()->perform(get(server.url("/")), kKeep));
  EXPECT_EQ(failure.stage, Stage::Tls);
  EXPECT_NE(failure.message.find("certificate"), std::string::npos) << failure.message;

  HttpSettings lax;
  lax.verify_tls = false;
  EXPECT_EQ(answer_of(make_transport(lax)->perform(get(server.url("/")), kKeep)).body, "<ok/>");
}

// Eight threads each send ten requests through one transport, and the server echoes each target as
// the body. Reaching 80 means every answer matched its own request's path, with none crossing to
// another thread's request.
TEST(HttpTransportTest, ConcurrentRequestsEachGetTheirAnswer) {
  ScriptedHttpServer server([](const ServedRequest& r) { return ScriptedReply::answer(200, {}, r.target); });
  auto transport = make_transport();
  std::vector<std::thread> threads;
  std::atomic<int> right{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      for (int j = 0; j < 10; ++j) {
        const std::string path = "/" + std::to_string(i) + "/" + std::to_string(j);
        auto outcome = transport->perform(get(server.url(path)), kKeep);
        if (auto* a = std::get_if<HttpAnswer>(&outcome); a && a->body == path) ++right;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(right.load(), 80);
}
