// The CalDAV client of one account: every server request goes through dav_request, which answers
// authentication challenges, follows redirects by its own rules and decodes the answer's body.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "dav/auth.hpp"
#include "dav/http_transport.hpp"
#include "url/url.hpp"

namespace tasks_core {

// The client of one account and one base URL. Apart from its authentication state it does not
// change after it is built; share it through std::shared_ptr.
struct DavClient {
  Credentials credentials;
  // The base URL's host, lower case (an IPv6 address in brackets); empty when it has none.
  std::string host;
  // The base URL without user information: credentials go only to its origin (scheme, host and
  // port), and when its scheme is https no plain-http URL is ever requested.
  Url base;
  std::unique_ptr<HttpTransport> http;
  // The largest answer body kept, when smaller than the transport's own limit; 0: that limit.
  // Sign-in lowers it while it asks an address nobody has vouched for yet.
  std::atomic<std::size_t> body_limit{0};

  // The auth lock: held only while an Authorization value is formed or a new scheme is stored.
  mutable std::mutex auth_mutex;
  mutable AuthState auth_state;
  mutable std::uint32_t nonce_count = 0;

  // Copies taken under the auth lock (for tests and diagnostics).
  AuthState current_auth_state() const;
  std::uint32_t current_nonce_count() const;
};

// The answer to one dav_request.
struct DavResponse {
  std::uint16_t status = 0;
  HttpHeaders headers;
  std::string body;  // decoded to UTF-8 text
  Url url;           // the URL that produced this answer: the one given, or the last redirect target
};

// A request body: its content type and its text (sent as UTF-8 bytes).
struct RequestBody {
  std::string content_type;
  std::string text;
};

inline constexpr std::string_view kInsecureRedirectMessage = "The server redirected to an insecure (http) address";
inline constexpr std::string_view kTooManyRedirectsMessage = "Too many redirects";
inline constexpr int kMaxExchanges = 10;
// The start of the refusal of an address on another origin than the account's: the credentials go
// to no other origin, whatever that address asks. The address and the account's origin follow.
inline constexpr std::string_view kOtherOriginPrefix = "The server sent the sign-in to another address, ";

// Builds the client for an account. `settings` exists for tests (shorter time limits); its
// certificate setting is replaced by `accept_invalid_certs`. Fails with CoreError::Internal
// "Could not create HTTP client: {}".
Result<std::shared_ptr<DavClient>> build_http_client(const Url& base_url, Credentials credentials,
                                                     bool accept_invalid_certs, HttpSettings settings = {});

// The refusal (CoreError::Unexpected, starting with kOtherOriginPrefix) of `url`, an address on
// another origin than the account's that asks for credentials or that the server named.
CoreError other_origin_error(const DavClient& client, const Url& url);
bool is_other_origin_refusal(const CoreError& error);

// Sends one request and returns the final answer, which may have any status but 401. A 401 from
// another origin than the account's (after a redirect, or asked directly) fails with
// other_origin_error: no credentials are sent there. Blocking:
// call it on a worker thread. Several calls may run at once on one client.
Result<DavResponse> dav_request(const DavClient& client, std::string_view method, const Url& url,
                                const std::vector<HttpHeaders::Field>& extra_headers,
                                const std::optional<RequestBody>& body);

// The error for an answer the caller does not accept: Auth for 401, else Http with the status and
// the server's message (a "message" child of the XML error body) or the reason phrase.
CoreError error_from_response(const DavResponse& response);

// The error for a request that got no usable answer: Tls, Network or Unexpected, marked not_sent
// when the request cannot have reached the server (see TransportFailure::may_have_reached).
CoreError error_from_transport(const TransportFailure& failure);

// True for the error of a request the time limit cut short.
bool is_time_out(const CoreError& error);
// True for the error of an answer whose body went past the most the transport keeps.
bool is_answer_too_large(const CoreError& error);
// True for the refusal of a redirect, or an address, that would leave https for plain http.
bool is_insecure_redirect(const CoreError& error);

// The standard reason phrase of a status code, or none.
std::optional<std::string_view> reason_phrase(std::uint16_t status);

// Decodes an answer body by the charset of its Content-Type (WHATWG labels, UTF-8 when there is
// none or it is unknown); a byte order mark overrides the header. Never fails.
std::string decode_response_body(std::string bytes, const HttpHeaders& headers);

// The charset parameter of a Content-Type value, when the value reads as a media type.
std::optional<std::string> media_type_charset(std::string_view content_type);

}  // namespace tasks_core
