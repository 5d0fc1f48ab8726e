// Finding the CalDAV service behind the address typed at sign-in: the address made canonical, the places where a Baikal server usually answers, the user's principal and calendar home.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "dav/client.hpp"
#include "url/url.hpp"

namespace tasks_core {

inline constexpr std::string_view kEnterAddressMessage = "Enter the address of your Baikal server";
inline constexpr std::string_view kInvalidAddressPrefix = "Invalid server address: ";
inline constexpr std::string_view kAddressSchemeMessage = "The server address must start with http:// or https://";
// The most of any one answer kept while an address typed at sign-in is asked: discovery answers
// are a few hundred bytes, and the address has not proved to be the user's server yet.
inline constexpr std::size_t kDiscoveryBodyLimit = std::size_t{4} * 1024 * 1024;

// The typed address (already trimmed, user information already removed) as the URL discovery
// starts from: "https://" in front when it holds no "://", parsed, http or https only, without
// query and fragment, with a path that ends in "/". Failures are CoreError::Invalid with
// kEnterAddressMessage (empty text), kInvalidAddressPrefix and the parser's description, or
// kAddressSchemeMessage. An address that still carries a user name or password is refused as invalid.
Result<Url> normalise_server_address(std::string_view address);

// The addresses to ask, in order, none twice (by text): the address itself; unless its path holds
// "dav.php", its "dav.php/" below it; then "/.well-known/caldav", "/dav.php/" and
// "/baikal/html/dav.php/" on its origin.
std::vector<Url> discovery_candidates(const Url& address);

// Asks each candidate in turn for the current user's principal and answers the first one named
// (resolved against the URL that answered, after redirects). A TLS or authentication failure ends
// the search at once, and so does a network failure at the first candidate; other failures and
// answers without a principal move on to the next candidate. When none names a principal: the
// refusal of a redirect from https to plain http when a candidate met one (that is what stopped
// the search, not a missing service), else the refusal of another origin that asked for the
// credentials (other_origin_error), else the last remembered failure (what kept the candidate
// from answering: a network failure, an answer too large or unreadable, a redirect loop), else
// CoreError::NoService, the one cause left when every candidate answered without a principal.
// A principal named on another origin than the client's is refused (other_origin_error): its
// credentials go nowhere else. Blocking.
Result<Url> discover_principal(const DavClient& client, const std::vector<Url>& candidates);

// The calendar home named by the principal: the first non-blank calendar-home-set href of the
// answer's responses, in document order, resolved against the principal URL. A failed request is
// its error; no such href is CoreError::NoService; a home on another origin than the client's is
// refused (other_origin_error). Blocking.
Result<Url> discover_calendar_home(const DavClient& client, const Url& principal_url);

}  // namespace tasks_core
