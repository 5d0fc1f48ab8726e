// Which links the pages may open: the check and normalisation of "open_link" before the link opener runs.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace quorvel {

inline constexpr std::string_view kInvalidLinkMessage = "That isn't a valid link";
inline constexpr std::string_view kUnsupportedLinkMessage = "Only web and e-mail links can be opened";

// The text to hand the link opener for what a page asked to open: the input without leading and
// trailing Unicode white space, parsed as an absolute URL (WHATWG rules) and written back in its
// serialised form ("HTTPS://EXAMPLE.COM" gives "https://example.com/"). Refused with
// CoreError::Invalid: kInvalidLinkMessage when it does not parse, kUnsupportedLinkMessage when the
// scheme is not exactly http, https or mailto.
tasks_core::Result<std::string> link_to_open(std::string_view input);

}  // namespace quorvel
