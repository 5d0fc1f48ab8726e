/*
 * Forms the XML bodies that create and change a task list's calendar collection, sends them and
 * its DELETE through dav_request, and maps each answer's status to success or an error. Both
 * bodies declare the ic prefix on their root element so the shared colour element is bound, and
 * the colour passes through server_color before escaping. A PROPPATCH may answer 207 with one
 * status per property, which proppatch_refusal reduces to the one status the caller needs.
 */
#include "dav/collection_requests.hpp"

#include <utility>
#include <vector>

#include "dav/calendar_records.hpp"
#include "dav/client.hpp"
#include "dav/request_bodies.hpp"
#include "dav/requests.hpp"
#include "dav/xml.hpp"

namespace tasks_core {

namespace {

constexpr std::uint16_t kCreated = 201;
constexpr std::uint16_t kMultiStatus = 207;
constexpr std::uint16_t kNotFound = 404;
constexpr std::uint16_t kFailedDependency = 424;

// Any body that uses append_color_element must carry this attribute on its root, or the
// ic:calendar-color element has an unbound prefix.
std::string namespace_attribute() { return "xmlns:ic=\"" + std::string(kAppleIcalNamespace) + "\""; }

void append_color_element(std::string& out, const std::string& color) {
  out += "<ic:calendar-color>";
  append_xml_escaped(out, server_color(color));
  out += "</ic:calendar-color>";
}

// Covers 200..299 inclusive, the range every caller here counts as success.
bool successful(std::uint16_t status) { return status >= 200 && status <= 299; }

}  // namespace

std::string mkcalendar_body(std::string_view name, const std::optional<std::string>& color) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  out += "<c:mkcalendar xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\" " + namespace_attribute() + ">\n";
  out += "  <d:set><d:prop>\n";
  out += "    <d:displayname>";
  append_xml_escaped(out, name);
  out += "</d:displayname>\n";
  out += "    ";
  if (color) append_color_element(out, *color);
  out += "\n";
  out += "    <c:supported-calendar-component-set><c:comp name=\"VTODO\"/></c:supported-calendar-component-set>\n";
  out += "  </d:prop></d:set>\n";
  out += "</c:mkcalendar>";
  return out;
}

std::optional<std::string> proppatch_body(const std::optional<std::string>& name,
                                          const std::optional<std::string>& color) {
  if (!name && !color) return std::nullopt;
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  // Everything after the XML declaration stays on this one line, whichever of name and colour are
  // present.
  out += "<d:propertyupdate xmlns:d=\"DAV:\" " + namespace_attribute() + "><d:set><d:prop>";
  if (name) {
    out += "<d:displayname>";
    append_xml_escaped(out, *name);
    out += "</d:displayname>";
  }
  if (color) append_color_element(out, *color);
  out += "</d:prop></d:set></d:propertyupdate>";
  return out;
}

// A refused status replaces a remembered 424 but no other refusal: statuses 424, 403, 409 give
// 403; 424, 424 give 424; only 2xx gives none. A response without its own status is skipped, while
// a propstat status that does not read ends the reading with an error naming the href.
Result<std::optional<std::uint16_t>> proppatch_refusal(std::string_view multistatus) {
  auto responses = parse_multistatus(multistatus);
  if (!responses.ok()) return std::move(responses).error();
  std::optional<std::uint16_t> refused;
  const auto note = [&](std::uint16_t status) {
    if (successful(status)) return;
    if (!refused || *refused == kFailedDependency) refused = status;
  };
  for (const MultistatusResponse& response : *responses) {
    if (response.status) note(*response.status);
    for (const std::optional<std::uint16_t>& status : response.propstat_statuses) {
      if (!status) {
        return CoreError::unexpected("a property status of " + response.href + " does not read");
      }
      note(*status);
    }
  }
  return refused;
}

Status make_calendar(const DavClient& client, const Url& url, std::string_view name,
                     const std::optional<std::string>& color) {
  auto response = dav_request(client, "MKCALENDAR", url, {},
                              RequestBody{std::string(kXmlContentType), mkcalendar_body(name, color)});
  if (!response.ok()) return std::move(response).error();
  // 200 or 204 are refused too: only 201 counts as created.
  if (response->status != kCreated) return error_from_response(*response);
  return {};
}

Result<std::optional<std::uint16_t>> patch_calendar(const DavClient& client, const Url& url,
                                                    const std::optional<std::string>& name,
                                                    const std::optional<std::string>& color) {
  std::optional<std::string> body = proppatch_body(name, color);
  // No request is sent, and nothing counts as refused.
  if (!body) return std::optional<std::uint16_t>();
  auto response =
      dav_request(client, "PROPPATCH", url, {}, RequestBody{std::string(kXmlContentType), std::move(*body)});
  if (!response.ok()) return std::move(response).error();
  if (response->status == kMultiStatus) return proppatch_refusal(response->body);
  if (!successful(response->status)) return error_from_response(*response);
  return std::optional<std::uint16_t>();
}

Status delete_calendar(const DavClient& client, const Url& url) {
  auto response = dav_request(client, "DELETE", url, {}, std::nullopt);
  if (!response.ok()) return std::move(response).error();
  // Treating 404 as success makes a repeated delete of the same list succeed.
  if (!successful(response->status) && response->status != kNotFound) return error_from_response(*response);
  return {};
}

}  // namespace tasks_core
