// One GET for the updater: https only, redirects followed by the updater's own rules, and errors
// worded for the update screens.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "dav/http_transport.hpp"

namespace quorvel {

// What the final answer (the first that is not a redirect) is handed to.
struct UpdateFetch {
  // Called once the final answer's header is complete and its status is 200; answers whether to
  // read its body. Unset: read it.
  std::function<bool(const tasks_core::HttpHeaders& headers)> on_header;
  // When set, the body's chunks go here as they arrive (returning false stops the transfer).
  std::function<bool(std::string_view chunk)> on_chunk;
};

// GETs `url` and follows up to nine redirects (301, 302, 303, 307, 308), each Location resolved
// against the address that sent it. Every address must be https. Fails with a text for: an address
// that does not read or is not https, no connection, a certificate that does not verify, too many
// redirects, and a final status other than 200. The answer's body is kept unless on_chunk took it.
tasks_core::Result<tasks_core::HttpAnswer> fetch_update_resource(const tasks_core::HttpTransport& transport,
                                                                 const std::string& url, const UpdateFetch& fetch);

}  // namespace quorvel
