// Signs in to each real test server with Authorization values formed by our own Digest and Basic
// code (libcurl only carries the bytes: no CURLOPT_HTTPAUTH), and reads the answers with our
// multistatus reader.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dav/auth.hpp"
#include "dav/xml.hpp"
#include "test_servers.hpp"
#include "text/text.hpp"
#include "url/url.hpp"

using namespace tasks_core;
using namespace tasks_core::test;

namespace {

// Sent twice, first without and then with an Authorization value. It asks for the principal, the
// calendar home set and the resource type in one Depth 0 request.
constexpr const char* kPrincipalQuery =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">\n"
    "  <d:prop><d:current-user-principal/><c:calendar-home-set/><d:resourcetype/></d:prop>\n"
    "</d:propfind>";
// Asked of the principal URL found in step 2, where the calendar home set is looked up.
constexpr const char* kHomeQuery =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">\n"
    "  <d:prop><c:calendar-home-set/></d:prop>\n"
    "</d:propfind>";

// Header fields are kept as name and value pairs in arrival order, so a repeated field such as
// several WWW-Authenticate challenges keeps every value.
struct Answer {
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string error;

  // Gives every value whose name matches regardless of ASCII case, in arrival order; the list is
  // empty when the field is absent.
  std::vector<std::string> values(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [key, value] : headers) {
      if (ascii_iequals(key, name)) out.push_back(value);
    }
    return out;
  }
};

// Returning the full byte count tells libcurl that all data was taken; any other count makes
// libcurl abort the transfer.
size_t on_body(char* data, size_t size, size_t count, void* target) {
  static_cast<Answer*>(target)->body.append(data, size * count);
  return size * count;
}

// libcurl calls this once for each header line, including the status line and the blank line that
// ends the block.
size_t on_header(char* data, size_t size, size_t count, void* target) {
  auto* answer = static_cast<Answer*>(target);
  const std::string_view line(data, size * count);
  // A status line begins a new response block, so only the fields of the last response are kept.
  if (line.rfind("HTTP/", 0) == 0) {
    answer->headers.clear();  // a new answer begins
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    // Splits at the first colon only, so a value holding colons stays whole; trimming removes the
    // spaces and the trailing CRLF. The blank final line has no colon and is skipped.
    answer->headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim_ascii(line.substr(colon + 1))));
  }
  return size * count;
}

// One PROPFIND with our own Authorization value (when given).
Answer propfind(const Url& url, const char* depth, const char* body, const std::optional<std::string>& authorization) {
  Answer answer;
  CURL* curl = curl_easy_init();
  if (!curl) {
    answer.error = "curl_easy_init failed";
    return answer;
  }
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, (std::string("Depth: ") + depth).c_str());
  headers = curl_slist_append(headers, "Content-Type: application/xml; charset=utf-8");
  // An empty Expect header stops libcurl from adding "Expect: 100-continue", so the body goes out
  // without waiting for an interim answer.
  headers = curl_slist_append(headers, "Expect:");
  if (authorization) headers = curl_slist_append(headers, ("Authorization: " + *authorization).c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.href().c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PROPFIND");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
  // Sends the URL path exactly as given, without libcurl merging dot segments, so the request goes
  // to the very URL that was signed.
  curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  // With CUSTOMREQUEST set to PROPFIND, the query travels as that request's body, and its length
  // is given explicitly.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(std::string_view(body).size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer);
  const CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK) answer.error = curl_easy_strerror(code);
  // The status is read even after a transport error; it stays 0 when no response arrived.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answer;
}

// A bad URL is recorded as a test failure, but the test goes on with an empty Url so that its
// later checks report what went wrong.
Url parse_url(const std::string& text) {
  auto url = Url::parse(text);
  EXPECT_TRUE(url.ok()) << text;
  return url.ok() ? *url : Url();
}

// nc is passed by reference: the test expects the second value made from the same state to carry
// nc=00000002.
std::optional<std::string> header_for(const AuthState& state, std::uint32_t& nc, const Credentials& credentials,
                                      const Url& url) {
  auto value = authorization_value(state, nc, credentials, "PROPFIND", url);
  EXPECT_TRUE(value.ok());
  return value.ok() ? *value : std::nullopt;
}

class DavSignInTest : public EachServerTest {};

TEST_P(DavSignInTest, OwnAuthorizationValuesGetMultistatusAnswers) {
  const Credentials credentials{server.user, server.password};
  const Url base = parse_url(server.base_url);

  // 1. Without credentials the server challenges.
  const Answer challenge = propfind(base, "0", kPrincipalQuery, std::nullopt);
  ASSERT_EQ(challenge.error, "");
  ASSERT_EQ(challenge.status, 401);
  // All challenges are handed over, so the chosen scheme comes from the server's full list.
  const auto chosen = choose_auth(challenge.values("WWW-Authenticate"));
  ASSERT_TRUE(chosen.has_value());
  AuthState state = *chosen;
  if (server.auth == "digest") {
    ASSERT_EQ(state.kind, AuthState::Kind::Digest);
    EXPECT_EQ(state.digest.realm, server.realm);
    EXPECT_EQ(state.digest.qop, "auth");
  } else {
    ASSERT_EQ(state.kind, AuthState::Kind::Basic);
  }

  // 2. The same request with our Authorization value: 207, naming the principal.
  std::uint32_t nc = 0;
  const Answer signed_in = propfind(base, "0", kPrincipalQuery, header_for(state, nc, credentials, base));
  ASSERT_EQ(signed_in.status, 207) << signed_in.body;
  auto records = parse_multistatus(signed_in.body);
  ASSERT_TRUE(records.ok()) << records.error().text;
  ASSERT_FALSE(records->empty());
  const Element* principal = child_element(records->front().props, kDavNamespace, "current-user-principal");
  ASSERT_NE(principal, nullptr) << signed_in.body;
  const auto principal_href = child_text(principal->children, kDavNamespace, "href");
  ASSERT_TRUE(principal_href.has_value());
  auto principal_url = base.resolve(*principal_href);
  ASSERT_TRUE(principal_url.ok());
  EXPECT_EQ(principal_url->href(), server.principal_url);

  // 3. The next request answers the stored challenge at once (Digest: nc 00000002), and the
  //    calendar home resolves against the principal URL.
  const auto second_header = header_for(state, nc, credentials, *principal_url);
  if (state.kind == AuthState::Kind::Digest) {
    ASSERT_TRUE(second_header.has_value());
    EXPECT_NE(second_header->find("nc=00000002"), std::string::npos);
  }
  const Answer home = propfind(*principal_url, "0", kHomeQuery, second_header);
  ASSERT_EQ(home.status, 207) << home.body;
  auto home_records = parse_multistatus(home.body);
  ASSERT_TRUE(home_records.ok()) << home_records.error().text;
  std::optional<std::string> home_href;
  for (const auto& record : *home_records) {
    if (const Element* set = child_element(record.props, kCalDavNamespace, "calendar-home-set")) {
      const auto hrefs = child_texts(set->children, kDavNamespace, "href");
      if (!hrefs.empty()) {
        home_href = hrefs.front();
        break;
      }
    }
  }
  ASSERT_TRUE(home_href.has_value()) << home.body;
  // The home href may be relative, so it is resolved against the principal URL it was read from,
  // not against the base.
  auto home_url = principal_url->resolve(*home_href);
  ASSERT_TRUE(home_url.ok());
  EXPECT_EQ(home_url->href(), server.calendar_home_url);

  // 4. A wrong password is refused.
  std::uint32_t other_nc = 0;
  const Answer refused =
      propfind(base, "0", kPrincipalQuery, header_for(state, other_nc, {server.user, server.password + "x"}, base));
  EXPECT_EQ(refused.status, 401);
}

// The parameter string becomes the test name suffix.
std::string server_name(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(Servers, DavSignInTest, ::testing::Values("baikal", "radicale"), server_name);

}  // namespace
