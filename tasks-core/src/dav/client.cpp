/*
 * Sends WebDAV requests through an HttpTransport, answering 401 challenges and following redirects
 * inside one loop. DavClient carries credentials, the base URL and an AuthState with its nonce
 * count under auth_mutex, so concurrent requests share and update one scheme. dav_request builds
 * each exchange and attaches Authorization only for the base origin. It answers a 401 by choosing
 * a scheme with choose_auth and retrying, follows redirects while refusing any move to http, and
 * returns the first other answer with a decoded body.
 */
#include "dav/client.hpp"

#include "text/text.hpp"

namespace tasks_core {

namespace {

// The request URL: no user information, no fragment.
std::string request_target_url(const Url& url) {
  Url copy = url;
  copy.clear_credentials();
  copy.set_fragment(std::nullopt);
  return copy.href();
}

// 304 Not Modified is in the 3xx range but carries no target to follow.
bool is_redirect_status(std::uint16_t status) { return status >= 300 && status <= 399 && status != 304; }

// The first Location value, when the answer is a redirect whose Location can be followed.
const std::string* usable_location(std::uint16_t status, const HttpHeaders& headers) {
  if (!is_redirect_status(status)) return nullptr;
  const std::string* location = headers.first("Location");
  // A redirect whose Location holds anything but visible ASCII is treated as a final answer.
  return (location && is_visible_ascii(*location)) ? location : nullptr;
}

// True when credentials may be sent to the URL: the same origin as the account's base URL.
bool may_authenticate(const DavClient& client, const Url& url) {
  // Both URLs need a host, so a host-less URL never receives credentials.
  return url.has_host() && client.base.has_host() && url.same_origin(client.base);
}

// True when the URL would downgrade an https account to plain http.
bool is_downgrade(const DavClient& client, const Url& url) {
  // Compares against the account's scheme, not the current hop's; the per-hop check is in the
  // redirect branch.
  return client.base.scheme() == "https" && url.scheme() == "http";
}

}  // namespace

AuthState DavClient::current_auth_state() const {
  std::lock_guard<std::mutex> lock(auth_mutex);
  return auth_state;
}

std::uint32_t DavClient::current_nonce_count() const {
  std::lock_guard<std::mutex> lock(auth_mutex);
  return nonce_count;
}

Result<std::shared_ptr<DavClient>> build_http_client(const Url& base_url, Credentials credentials,
                                                     bool accept_invalid_certs, HttpSettings settings) {
  // Any verify_tls value passed in settings is replaced by accept_invalid_certs.
  settings.verify_tls = !accept_invalid_certs;
  auto transport = HttpTransport::create(std::move(settings));
  if (!transport.ok()) return CoreError::internal("Could not create HTTP client: " + transport.error().text);
  auto client = std::make_shared<DavClient>();
  client->credentials = std::move(credentials);
  client->host = ascii_lower(base_url.host());
  client->base = base_url;
  // User information in the base URL is dropped; requests authenticate only with the Credentials.
  client->base.clear_credentials();
  client->http = std::move(transport).value();
  return client;
}

CoreError other_origin_error(const DavClient& client, const Url& url) {
  Url shown = url;
  shown.clear_credentials();
  shown.set_fragment(std::nullopt);
  // The text starts with kOtherOriginPrefix, which is how is_other_origin_refusal recognises the
  // error.
  return CoreError::unexpected(std::string(kOtherOriginPrefix) + shown.href() + ". The password is sent only to " +
                               client.base.origin() +
                               ", the address signed in to; if that other address is your server, sign in with it.");
}

bool is_other_origin_refusal(const CoreError& error) {
  return error.is(CoreError::Kind::Unexpected) && error.text.rfind(kOtherOriginPrefix, 0) == 0;
}

bool is_insecure_redirect(const CoreError& error) {
  return error.is(CoreError::Kind::Unexpected) && error.text == kInsecureRedirectMessage;
}

Result<DavResponse> dav_request(const DavClient& client, std::string_view method, const Url& url,
                                const std::vector<HttpHeaders::Field>& extra_headers,
                                const std::optional<RequestBody>& body) {
  Url current = url;
  current.clear_credentials();
  // The first URL is checked too, not only redirect targets.
  if (is_downgrade(client, current)) return CoreError::unexpected(std::string(kInsecureRedirectMessage));

  // Counts 401 retries: the first 401 is always retried, a second only for a Digest challenge with
  // stale=true, and a third ends in an auth error.
  int attempts = 0;
  // Bodies of 401s and followable redirects are not kept, since only their headers are read.
  const KeepBody keep_body = [](std::uint16_t status, const HttpHeaders& headers) {
    return status != 401 && usable_location(status, headers) == nullptr;
  };

  for (int exchange = 1;; ++exchange) {
    HttpRequest request;
    request.method = std::string(method);
    request.url = request_target_url(current);
    request.max_body_bytes = client.body_limit.load();
    request.headers.fields().reserve(extra_headers.size() + 2);
    for (const auto& field : extra_headers) request.headers.add(field.first, field.second);
    if (may_authenticate(client, current)) {
      Result<std::optional<std::string>> authorization = std::optional<std::string>();
      {
        // The lock covers reading the state and raising nonce_count, so concurrent requests never
        // send the same nc for one challenge.
        std::lock_guard<std::mutex> lock(client.auth_mutex);
        authorization = authorization_value(client.auth_state, client.nonce_count, client.credentials, method, current);
      }
      if (!authorization.ok()) return authorization.error();
      if (*authorization) request.headers.add("Authorization", std::move(**authorization));
    }
    if (body) {
      request.headers.add("Content-Type", body->content_type);
      request.body = std::string_view(body->text);
    }

    auto outcome = client.http->perform(request, keep_body);
    if (auto* failure = std::get_if<TransportFailure>(&outcome)) return error_from_transport(*failure);
    HttpAnswer& answer = std::get<HttpAnswer>(outcome);

    if (answer.status == 401) {
      std::vector<std::string> challenges;
      for (auto& value : answer.headers.values("WWW-Authenticate")) {
        if (is_visible_ascii(value)) challenges.push_back(std::move(value));
      }
      // Checked before the challenges are read, so a 401 from another origin never leads to
      // credentials being sent there.
      if (!may_authenticate(client, current)) return other_origin_error(client, current);
      if (challenges.empty()) return CoreError::auth();
      std::optional<AuthState> choice = choose_auth(challenges);
      if (!choice) return CoreError::auth();
      const bool retry =
          attempts == 0 || (attempts == 1 && choice->kind == AuthState::Kind::Digest && choice->digest.stale);
      if (!retry) return CoreError::auth();
      // kMaxExchanges bounds auth retries and redirects together; both end with the
      // too-many-redirects error.
      if (exchange >= kMaxExchanges) return CoreError::unexpected(std::string(kTooManyRedirectsMessage));
      {
        std::lock_guard<std::mutex> lock(client.auth_mutex);
        client.auth_state = std::move(*choice);
        // A new challenge restarts the count, so the retry sends nc 00000001.
        client.nonce_count = 0;
      }
      ++attempts;
      continue;
    }

    if (const std::string* location = usable_location(answer.status, answer.headers)) {
      // A relative Location resolves against the current URL, not the base.
      auto target = Url::parse(*location, current);
      if (!target.ok()) return CoreError::unexpected("bad redirect: " + target.error().text);
      // Refuses an https-to-http hop, and any http target at all for an https account.
      if ((current.scheme() == "https" && target->scheme() == "http") || is_downgrade(client, *target)) {
        return CoreError::unexpected(std::string(kInsecureRedirectMessage));
      }
      if (exchange >= kMaxExchanges) return CoreError::unexpected(std::string(kTooManyRedirectsMessage));
      current = std::move(target).value();
      current.clear_credentials();
      continue;
    }

    DavResponse response;
    response.status = answer.status;
    // The body is decoded while answer.headers is still intact; the next line moves the headers
    // away.
    response.body = decode_response_body(std::move(answer.body), answer.headers);
    response.headers = std::move(answer.headers);
    // The URL after all redirects, so callers can resolve relative hrefs against the final
    // location.
    response.url = std::move(current);
    return response;
  }
}

}  // namespace tasks_core
