/*
 * Turns the address typed at sign-in into the service's principal and calendar home: the address
 * is made canonical, a fixed list of candidate URLs is built from it, each is asked in turn for
 * the current user's principal, and the principal is then asked for its calendar home. Every
 * address the server names passes through resolve_server_reference, which strips user information,
 * allows only http and https, refuses plain http when the account uses https, and keeps the
 * credentials on the account's origin. When no candidate names a principal, the remembered
 * failures are ranked so the most telling one is answered.
 */
#include "dav/discovery.hpp"

#include <optional>
#include <string>
#include <utility>

#include "dav/requests.hpp"
#include "dav/xml.hpp"
#include "text/text.hpp"

namespace tasks_core {

namespace {

// Both messages are followed by what was named, such as "the principal".
constexpr std::string_view kInsecureAddressMessage = "the server named an insecure (http) address for ";
constexpr std::string_view kOtherSchemeMessage = "the server named an address that is not http or https for ";

// A URL the server named, resolved against `base`: without user information, never plain http
// for an account reached over https (its credentials would then travel in clear), and on the
// account's own origin, the only one its credentials go to.
Result<Url> resolve_server_reference(const DavClient& client, std::string_view reference, const Url& base,
                                     std::string_view what) {
  auto resolved = Url::parse(reference, base);
  if (!resolved.ok()) return CoreError::unexpected(std::move(resolved).error().text);
  resolved->clear_credentials();
  if (resolved->scheme() != "http" && resolved->scheme() != "https") {
    return CoreError::unexpected(std::string(kOtherSchemeMessage) + std::string(what));
  }
  // The downgrade is judged against the account's base URL, not against `base`, so an https
  // account refuses http even after an answer came from elsewhere.
  if (client.base.scheme() == "https" && resolved->scheme() == "http") {
    return CoreError::unexpected(std::string(kInsecureAddressMessage) + std::string(what));
  }
  if (!resolved->same_origin(client.base)) return other_origin_error(client, *resolved);
  return resolved;
}

// The principal named by a PROPFIND answer: the first D:href of the first response's
// D:current-user-principal, trimmed; none when the answer does not read or names none.
std::optional<std::string> named_principal(const DavResponse& response) {
  // Only the first response of the multistatus is looked at; later ones are ignored.
  auto responses = parse_multistatus(response.body);
  if (!responses.ok() || responses->empty()) return std::nullopt;
  const auto& props = responses->front().props;
  const auto* principal = child_element(props, kDavNamespace, "current-user-principal");
  if (!principal) return std::nullopt;
  const auto* href = child_element(principal->children, kDavNamespace, "href");
  if (!href) return std::nullopt;
  return std::string(trim(href->text));
}

}  // namespace

Result<Url> normalise_server_address(std::string_view address) {
  if (address.empty()) return CoreError::invalid(std::string(kEnterAddressMessage));
  std::string text(address);
  if (text.find("://") == std::string::npos) text.insert(0, "https://");

  auto parsed = Url::parse(text);
  if (!parsed.ok()) return CoreError::invalid(std::string(kInvalidAddressPrefix) + parsed.error().text);
  Url url = std::move(parsed).value();
  if (url.scheme() != "http" && url.scheme() != "https") {
    return CoreError::invalid(std::string(kAddressSchemeMessage));
  }
  if (url.has_credentials()) {
    return CoreError::invalid(std::string(kInvalidAddressPrefix) +
                              "the address must not contain a user name or password");
  }
  url.set_fragment(std::nullopt);
  url.set_query(std::nullopt);
  if (url.path().empty() || url.path().back() != '/') url.set_path(url.path() + "/");
  return url;
}

std::vector<Url> discovery_candidates(const Url& address) {
  std::vector<Url> candidates;
  // Candidates whose resolution fails are dropped silently, and duplicates are compared by their
  // full href text.
  const auto add = [&candidates](Result<Url> candidate) {
    if (!candidate.ok()) return;
    for (const Url& known : candidates) {
      if (known.href() == candidate->href()) return;
    }
    candidates.push_back(std::move(candidate).value());
  };

  add(address);
  if (address.path().find("dav.php") == std::string::npos) add(address.resolve("dav.php/"));
  add(address.resolve("/.well-known/caldav"));
  add(address.resolve("/dav.php/"));
  add(address.resolve("/baikal/html/dav.php/"));
  return candidates;
}

// Example: candidate 0 answers 404, candidate 1 times out, candidate 2 meets an https-to-http
// redirect; none names a principal, so the insecure-redirect refusal is answered. A network
// failure ends the search only at the first candidate, the typed address itself; later ones are
// just remembered.
Result<Url> discover_principal(const DavClient& client, const std::vector<Url>& candidates) {
  std::optional<CoreError> remembered;
  std::optional<CoreError> insecure;
  std::optional<CoreError> elsewhere;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    auto answer = find_principal(client, candidates[i]);
    if (!answer.ok()) {
      const CoreError& error = answer.error();
      if (error.is(CoreError::Kind::Tls) || error.is(CoreError::Kind::Auth)) return error;
      if (error.is(CoreError::Kind::Network) && i == 0) return error;
      if (is_insecure_redirect(error)) insecure = error;
      if (is_other_origin_refusal(error)) elsewhere = error;
      // remembered always holds the latest failure, so it is the last one that is answered when no
      // better-ranked error was seen.
      remembered = error;
      continue;
    }
    // Answers other than 207, and 207 answers naming no principal, are skipped without being
    // remembered.
    if (answer->status != 207) continue;
    const auto principal = named_principal(*answer);
    if (!principal) continue;
    // The principal resolves against the URL after redirects; if it is refused, that refusal is
    // answered at once and no later candidate is tried.
    return resolve_server_reference(client, *principal, answer->url, "the principal");
  }
  if (insecure) return *insecure;
  if (elsewhere) return *elsewhere;
  if (remembered) return *remembered;
  return CoreError::no_service();
}

Result<Url> discover_calendar_home(const DavClient& client, const Url& principal_url) {
  auto responses = find_calendar_home(client, principal_url);
  if (!responses.ok()) return std::move(responses).error();
  // Responses are searched in document order and those without a home set or without hrefs are
  // skipped; the home resolves against principal_url itself.
  for (const auto& response : *responses) {
    const auto* home_set = child_element(response.props, kCalDavNamespace, "calendar-home-set");
    if (!home_set) continue;
    const auto hrefs = child_texts(home_set->children, kDavNamespace, "href");
    if (hrefs.empty()) continue;
    return resolve_server_reference(client, hrefs.front(), principal_url, "the calendar home");
  }
  return CoreError::no_service();
}

}  // namespace tasks_core
