// The server address the user types at sign-in: removing user information before anything uses it.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// The address with any user information ("user:password@" in front of the host) removed, so that a
// password typed into the address is never stored, logged or sent. The authority is found the way
// sign-in will read the address: after the first "://" (and any further slashes), or from the start
// when the text has no "://" (it then gets "https://" in front); it ends at the first "/", "\",
// "?" or "#", and its user information ends at its last "@". Tabs and line breaks, which the URL
// parser skips, are dropped from an address that held user information. An address without user
// information comes back unchanged.
std::string remove_userinfo(std::string_view address);

}  // namespace quorvel
