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
// scheme is not exactly http, https or mailto. A mailto link keeps only its safe header fields
// (see mailto_safe_fields).
tasks_core::Result<std::string> link_to_open(std::string_view input);

// A mailto link with only the header fields to, cc, bcc, subject and body left in its query (names
// compared after percent-decoding, without case; order and values kept as written). The others
// (attach, from, in-reply-to, …) are dropped: some mail programs act on them, attaching a local
// file named by the link. The query goes when nothing is left. Any other link is answered unchanged.
std::string mailto_safe_fields(std::string_view link);

}  // namespace quorvel
