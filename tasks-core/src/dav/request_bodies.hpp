// The XML bodies of the WebDAV and CalDAV requests, byte for byte (LF line ends, no final LF).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tasks_core {

// The namespaces of the two extension properties sets: getctag, and calendar-color/-order.
inline constexpr std::string_view kCalendarServerNamespace = "http://calendarserver.org/ns/";
inline constexpr std::string_view kAppleIcalNamespace = "http://apple.com/ns/ical/";

// PROPFIND Depth 0 for the principal, the calendar home and the resource type.
inline constexpr std::string_view kPrincipalQuery =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">\n"
    "  <d:prop><d:current-user-principal/><c:calendar-home-set/><d:resourcetype/></d:prop>\n"
    "</d:propfind>";

// PROPFIND Depth 0 for the calendar home.
inline constexpr std::string_view kCalendarHomeQuery =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">\n"
    "  <d:prop><c:calendar-home-set/></d:prop>\n"
    "</d:propfind>";

// PROPFIND Depth 1 over the calendar home: what each collection is and how it looks.
inline constexpr std::string_view kCollectionQuery =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\" "
    "xmlns:cs=\"http://calendarserver.org/ns/\" xmlns:ic=\"http://apple.com/ns/ical/\">\n"
    "  <d:prop>\n"
    "    <d:resourcetype/>\n"
    "    <d:displayname/>\n"
    "    <cs:getctag/>\n"
    "    <d:sync-token/>\n"
    "    <c:supported-calendar-component-set/>\n"
    "    <ic:calendar-color/>\n"
    "    <ic:calendar-order/>\n"
    "    <d:current-user-privilege-set/>\n"
    "  </d:prop>\n"
    "</d:propfind>";

// REPORT Depth 1: the entity tags of every VTODO object of a collection.
inline constexpr std::string_view kEntityTagQuery =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<c:calendar-query xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">\n"
    "  <d:prop><d:getetag/></d:prop>\n"
    "  <c:filter><c:comp-filter name=\"VCALENDAR\"><c:comp-filter name=\"VTODO\"/></c:comp-filter></c:filter>\n"
    "</c:calendar-query>";

// PROPFIND Depth 1 over a collection: the resource type, entity tag and content type of each member.
// Servers answer it from their object index alone, without reading the objects' data, so it stays
// cheap where the entity-tag REPORT has to parse every object.
inline constexpr std::string_view kMemberTagQuery =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<d:propfind xmlns:d=\"DAV:\">\n"
    "  <d:prop><d:resourcetype/><d:getetag/><d:getcontenttype/></d:prop>\n"
    "</d:propfind>";

// REPORT Depth 1: every VTODO object of a collection with its data.
inline constexpr std::string_view kFullQuery =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<c:calendar-query xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">\n"
    "  <d:prop><d:getetag/><c:calendar-data/></d:prop>\n"
    "  <c:filter><c:comp-filter name=\"VCALENDAR\"><c:comp-filter name=\"VTODO\"/></c:comp-filter></c:filter>\n"
    "</c:calendar-query>";

// The multiget body up to its first href.
inline constexpr std::string_view kMultigetPrefix =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<c:calendar-multiget xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">\n"
    "  <d:prop><d:getetag/><c:calendar-data/></d:prop>\n";

// Escapes text for XML character data: & < > " ' and CR; everything else stays as it is.
void append_xml_escaped(std::string& out, std::string_view text);

// REPORT Depth 1: the given objects (hrefs in the given order, escaped, not re-encoded).
std::string multiget_body(const std::vector<std::string>& hrefs);

// REPORT Depth 1: the VTODO objects whose UID is exactly `uid` (escaped), with their data.
std::string uid_query_body(std::string_view uid);

// REPORT Depth 0: the members of a collection changed or removed since `sync_token` (RFC 6578,
// sync level 1), with their entity tags.
std::string sync_collection_body(std::string_view sync_token);

}  // namespace tasks_core
