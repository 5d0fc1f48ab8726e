// The WebDAV and CalDAV requests the core sends: discovery PROPFINDs, the collection listing,
// entity-tag listing, object downloads, and PUT/DELETE of one calendar object. All blocking.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "dav/client.hpp"
#include "dav/records.hpp"
#include "dav/xml.hpp"
#include "url/url.hpp"

namespace tasks_core {

inline constexpr std::string_view kXmlContentType = "application/xml; charset=utf-8";
inline constexpr std::string_view kCalendarContentType = "text/calendar; charset=utf-8";
// The most hrefs a synchronisation run puts into one multiget.
inline constexpr std::size_t kMultigetChunkSize = 100;

// dav_request with a Depth header and an XML body; the answer whatever its status.
Result<DavResponse> xml_request(const DavClient& client, std::string_view method, const Url& url,
                                std::string_view depth, std::string body);

// xml_request that accepts only 207 and reads it as a multistatus; any other status is
// error_from_response of the answer; an unreadable 207 is CoreError::Unexpected.
Result<std::vector<MultistatusResponse>> multistatus_request(const DavClient& client, std::string_view method,
                                                             const Url& url, std::string_view depth, std::string body);

// PROPFIND Depth 0 for the principal; the caller judges the status.
Result<DavResponse> find_principal(const DavClient& client, const Url& url);
// PROPFIND Depth 0 for the calendar home set of a principal.
Result<std::vector<MultistatusResponse>> find_calendar_home(const DavClient& client, const Url& principal_url);
// Every calendar collection of the calendar home, in the server's order.
Result<std::vector<RemoteCalendar>> list_calendars(const DavClient& client, const Url& calendar_home_url);
// The entity tags of every VTODO object of a collection.
Result<std::vector<MultistatusResponse>> list_object_etags(const DavClient& client, const Url& collection_url);
// The resource type, entity tag and content type of every member of a collection (PROPFIND Depth 1),
// the collection itself included.
Result<std::vector<MultistatusResponse>> list_member_tags(const DavClient& client, const Url& collection_url);
// The given objects of a collection, in one multiget.
Result<std::vector<FetchedObject>> fetch_objects(const DavClient& client, const Url& collection_url,
                                                 const std::vector<std::string>& hrefs);
// The given objects in multigets of at most `chunk_size` hrefs each; stops at the first failure.
Result<std::vector<FetchedObject>> fetch_objects_in_chunks(const DavClient& client, const Url& collection_url,
                                                           const std::vector<std::string>& hrefs,
                                                           std::size_t chunk_size = kMultigetChunkSize);

// The VTODO objects of a collection whose UID is exactly `uid`, with their data, in one request.
Result<std::vector<FetchedObject>> find_objects_by_uid(const DavClient& client, const Url& collection_url,
                                                       std::string_view uid);

// The paths of the members of a collection that were written or removed since `sync_token` (a
// sync-collection REPORT): a member stored and deleted again since is listed too. The server's
// refusal (a token it no longer knows, no such report) is its error_from_response.
Result<std::vector<std::string>> members_changed_since(const DavClient& client, const Url& collection_url,
                                                       std::string_view sync_token);

// GET of one calendar object: the object as the server holds it now (its href is the URL's path,
// its tag the answer's ETag), or none when the server answers 404 or 410.
Result<std::optional<FetchedObject>> get_object(const DavClient& client, const Url& object_url);

// PUT of one calendar object under a precondition.
Result<PutOutcome> put_object(const DavClient& client, const Url& object_url, std::string ics,
                              const Precondition& precondition);
// DELETE of one calendar object, with If-Match when an entity tag is given.
Result<PutOutcome> delete_object(const DavClient& client, const Url& object_url,
                                 const std::optional<std::string>& etag);

}  // namespace tasks_core
