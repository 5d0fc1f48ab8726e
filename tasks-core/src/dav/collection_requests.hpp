// The requests that make, change and remove a task list's calendar collection: the MKCALENDAR and
// PROPPATCH bodies, byte for byte, how a PROPPATCH multistatus answer tells which property changes
// the server refused, and the requests themselves with the statuses each accepts. All blocking.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "dav/client.hpp"
#include "url/url.hpp"

namespace tasks_core {

// The MKCALENDAR body of a new task list: eight lines joined by LF, no LF after the last. The name
// goes in escaped as it is given (the caller trims it); the colour element holds server_color of
// `color`, and with no colour line 5 is four spaces alone.
std::string mkcalendar_body(std::string_view name, const std::optional<std::string>& color);

// The PROPPATCH body that renames and/or recolours a list: two lines joined by LF, the displayname
// element when a name is given, then the colour element when a colour is given. None when neither.
std::optional<std::string> proppatch_body(const std::optional<std::string>& name,
                                          const std::optional<std::string>& color);

// Reads a 207 answer to PROPPATCH. Every propstat status (and a response's own status) must lie in
// 200..299; otherwise answers the refusing status: the first that is not 424 Failed Dependency, else
// 424. None when everything was applied. A body that does not read as a multistatus, or a propstat
// whose status does not read, is CoreError::Unexpected.
Result<std::optional<std::uint16_t>> proppatch_refusal(std::string_view multistatus);

// MKCALENDAR of a new task list at `url` with mkcalendar_body: only 201 Created is accepted. A
// request that fails answers its error; any other status answers error_from_response.
Status make_calendar(const DavClient& client, const Url& url, std::string_view name,
                     const std::optional<std::string>& color);

// PROPPATCH of the list at `url` with proppatch_body (nothing is sent when neither is given). A 207
// answers proppatch_refusal's status, none when everything was applied; any other status in 200..299
// counts as applied; others answer error_from_response, as does a request that fails its error.
Result<std::optional<std::uint16_t>> patch_calendar(const DavClient& client, const Url& url,
                                                    const std::optional<std::string>& name,
                                                    const std::optional<std::string>& color);

// DELETE of the list at `url`: any status in 200..299 is accepted, and so is 404 (already gone).
Status delete_calendar(const DavClient& client, const Url& url);

}  // namespace tasks_core
