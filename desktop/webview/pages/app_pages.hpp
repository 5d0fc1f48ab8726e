// Where the program's own pages live: the app scheme, its one host, and the test whether a URI is one of them.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

inline constexpr std::string_view kAppScheme = "quorvel";
inline constexpr std::string_view kAppHost = "app";

// The URI of an embedded page, for a path that begins with "/": "quorvel://app/index.html".
std::string app_page_uri(std::string_view path);

// Whether a URI, as the web view reports it (scheme and host in lower case), names one of the
// program's pages: the app scheme with its host, nothing else ("quorvel://app.other/" is not).
bool is_app_uri(std::string_view uri);

// The URI's scheme in lower case; empty when the text has none.
std::string uri_scheme(std::string_view uri);

}  // namespace quorvel
