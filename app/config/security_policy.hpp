// The content security policy of every page the program serves from its embedded assets.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// Scripts, styles, fonts and images only from the program's own pages (images and fonts also as
// data URLs, styles also inline), and no connection but these: the pages reach the program through
// the script message handler, which is not a fetch, so "ipc:" names no real origin; the only fetches
// are of the store's snapshot, whole, without its tasks or with the first screen's tasks alone,
// which the app scheme serves (app_scheme.hpp).
inline constexpr std::string_view kBaseSecurityPolicy =
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; font-src 'self' data:; "
    "connect-src ipc: quorvel://app/data/snapshot.json quorvel://app/data/lists.json "
    "quorvel://app/data/first.json";

// The policy for a page whose one inline script has the hash source `inline_script_hash`
// ("sha256-..." without quotes): a script-src directive with 'self' and that hash joins `base`.
// An empty hash gives the base policy (scripts from 'self' only, through default-src).
std::string security_policy(std::string_view base, std::string_view inline_script_hash);

}  // namespace quorvel
