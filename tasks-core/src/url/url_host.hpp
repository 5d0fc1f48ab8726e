// Host parsing for the URL module: domains (IDNA), IPv4 and IPv6 addresses, opaque hosts.
#pragma once

#include <string>
#include <string_view>

namespace tasks_core::url_detail {

// Parses the host text of a URL (still percent-encoded, as found between "//" and the port or
// path). On success returns true and sets `out` to the serialised host; on failure returns false and
// sets `error` to the parser's description. `not_special` selects the opaque-host rules.
bool parse_host(std::string_view input, bool not_special, std::string& out, const char*& error);

// Appends `byte` to `out`, as "%XX" (upper-case hex) when `encode` is true.
void append_percent_encoded(std::string& out, unsigned char byte, bool encode);

}  // namespace tasks_core::url_detail
