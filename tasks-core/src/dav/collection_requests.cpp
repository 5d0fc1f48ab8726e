#include "commands/list_requests.hpp"

#include <utility>
#include <vector>

#include "dav/calendar_records.hpp"
#include "dav/request_bodies.hpp"
#include "dav/xml.hpp"

namespace quorvel::commands {

namespace {

constexpr std::uint16_t kFailedDependency = 424;

std::string namespace_attribute() { return "xmlns:ic=\"" + std::string(tasks_core::kAppleIcalNamespace) + "\""; }

void append_color_element(std::string& out, const std::string& color) {
  out += "<ic:calendar-color>";
  tasks_core::append_xml_escaped(out, tasks_core::server_color(color));
  out += "</ic:calendar-color>";
}

bool successful(std::uint16_t status) { return status >= 200 && status <= 299; }

}  // namespace

std::string mkcalendar_body(std::string_view name, const std::optional<std::string>& color) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  out += "<c:mkcalendar xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\" " + namespace_attribute() + ">\n";
  out += "  <d:set><d:prop>\n";
  out += "    <d:displayname>";
  tasks_core::append_xml_escaped(out, name);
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
  out += "<d:propertyupdate xmlns:d=\"DAV:\" " + namespace_attribute() + "><d:set><d:prop>";
  if (name) {
    out += "<d:displayname>";
    tasks_core::append_xml_escaped(out, *name);
    out += "</d:displayname>";
  }
  if (color) append_color_element(out, *color);
  out += "</d:prop></d:set></d:propertyupdate>";
  return out;
}

tasks_core::Result<std::optional<std::uint16_t>> proppatch_refusal(std::string_view multistatus) {
  auto responses = tasks_core::parse_multistatus(multistatus);
  if (!responses.ok()) return std::move(responses).error();
  std::optional<std::uint16_t> refused;
  const auto note = [&](std::uint16_t status) {
    if (successful(status)) return;
    if (!refused || *refused == kFailedDependency) refused = status;
  };
  for (const tasks_core::MultistatusResponse& response : *responses) {
    if (response.status) note(*response.status);
    for (const std::optional<std::uint16_t>& status : response.propstat_statuses) {
      if (!status) {
        return tasks_core::CoreError::unexpected("a property status of " + response.href + " does not read");
      }
      note(*status);
    }
  }
  return refused;
}

}  // namespace quorvel::commands
