/*
 * Performs one update GET as a loop of exchanges. Each round checks the address for https and no
 * credentials, then requests it without its fragment and with identity encoding; a redirect's
 * Location, resolved against it, becomes the next round's address. The caller's UpdateFetch
 * callbacks see only a final 200 answer, because the header filter rejects redirects and other
 * statuses before on_header runs. Transport failures become messages for the update screens.
 */
#include "update/update_fetch.hpp"

#include <variant>

#include "url/url.hpp"

namespace quorvel {
namespace {

using tasks_core::CoreError;
using tasks_core::HttpAnswer;
using tasks_core::HttpHeaders;
using tasks_core::TransportFailure;

// Ten exchanges are the first request plus at most nine redirects.
constexpr int kMaxExchanges = 10;

bool is_redirect(std::uint16_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

CoreError failure_error(const TransportFailure& failure) {
  if (failure.stage == TransportFailure::Stage::Tls) {
    return CoreError::invalid("The update server's TLS certificate isn't trusted (" + failure.message + ")");
  }
  if (failure.timed_out) return CoreError::invalid("The update server did not answer in time");
  return CoreError::invalid("Can't reach the update server (" + failure.message + ")");
}

}  // namespace

tasks_core::Result<HttpAnswer> fetch_update_resource(const tasks_core::HttpTransport& transport, const std::string& url,
                                                     const UpdateFetch& fetch) {
  auto current = tasks_core::Url::parse(url);
  if (!current.ok()) return CoreError::invalid("The update address \"" + url + "\" does not read");
  for (int exchange = 0; exchange < kMaxExchanges; ++exchange) {
    // Checked on every round, so a redirect to http or to an address carrying user info fails just
    // as a bad starting address does.
    if (current->scheme() != "https" || current->has_credentials()) {
      return CoreError::invalid(exchange == 0 ? "The update address is not https"
                                              : "The update server redirected to an insecure address");
    }
    tasks_core::Url target = *current;
    // The fragment is kept out of the request, while current keeps it for resolving the next
    // Location.
    target.set_fragment(std::nullopt);
    tasks_core::HttpRequest request{"GET", target.href(), {}, std::nullopt, nullptr};
    // Bytes as stored, so that the announced length is the length of what arrives.
    request.headers.add("Accept-Encoding", "identity");
    bool final_answer = false;
    if (fetch.on_chunk) {
      // final_answer is set by the header filter below. Until then chunks are accepted and
      // dropped, so on_chunk receives only the 200 answer's body.
      request.body_sink = [&](std::string_view chunk) { return !final_answer || fetch.on_chunk(chunk); };
    }
    const auto keep = [&](std::uint16_t status, const HttpHeaders& headers) {
      // A redirect with a Location, or any non-200 status, stops the body from being read. A
      // redirect without a Location then ends in the status error below.
      if (is_redirect(status) && headers.first("Location")) return false;
      if (status != 200) return false;
      final_answer = true;
      return fetch.on_header ? fetch.on_header(headers) : true;
    };
    auto outcome = transport.perform(request, keep);
    if (auto* failure = std::get_if<TransportFailure>(&outcome)) return failure_error(*failure);
    HttpAnswer answer = std::get<HttpAnswer>(std::move(outcome));
    if (is_redirect(answer.status)) {
      const std::string* location = answer.headers.first("Location");
      if (location) {
        auto next = current->resolve(*location);
        if (!next.ok()) return CoreError::invalid("The update server redirected to an address that does not read");
        current = std::move(next);
        continue;
      }
    }
    if (answer.status != 200) {
      return CoreError::invalid("The update server returned an error (" + std::to_string(answer.status) + ")");
    }
    return answer;
  }
  // Reached only after ten answers in a row were redirects with a Location.
  return CoreError::invalid("The update server redirected too many times");
}

}  // namespace quorvel
