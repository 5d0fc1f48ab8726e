/*
 * Sends the CalDAV requests and turns their answers into records. Every request goes through
 * dav_request; the XML ones go through xml_request, which adds the Depth header and the XML
 * content type. Those that expect a multistatus go through multistatus_request, which accepts only
 * 207 and parses the body. The listing and fetching functions then map the parsed responses with
 * remote_calendars, calendar_data_items or href_path. PUT and DELETE share put_outcome_of, so 2xx,
 * 404/410 and 412 become outcomes and any other status an error built from the answer.
 */
#include "dav/requests.hpp"

#include <algorithm>

#include "dav/calendar_records.hpp"
#include "dav/request_bodies.hpp"

namespace tasks_core {

namespace {

// The outcome of a PUT or DELETE answer; none for a status the caller refuses.
std::optional<PutOutcome> put_outcome_of(const DavResponse& response, bool read_etag) {
  // Any 2xx counts as stored, 201 and 204 included. A missing ETag, or one is_visible_ascii
  // rejects, leaves the outcome without a tag rather than failing it.
  if (response.status >= 200 && response.status <= 299) {
    std::optional<std::string> etag;
    // DELETE passes false, so its Stored outcome never carries a tag.
    if (read_etag) {
      if (const std::string* value = response.headers.first("ETag"); value && is_visible_ascii(*value)) etag = *value;
    }
    return PutOutcome::stored(std::move(etag));
  }
  if (response.status == 404 || response.status == 410) return PutOutcome::gone();
  if (response.status == 412) return PutOutcome::precondition_failed();
  return std::nullopt;
}

}  // namespace

Result<DavResponse> xml_request(const DavClient& client, std::string_view method, const Url& url,
                                std::string_view depth, std::string body) {
  const std::vector<HttpHeaders::Field> headers = {{"Depth", std::string(depth)}};
  return dav_request(client, method, url, headers, RequestBody{std::string(kXmlContentType), std::move(body)});
}

Result<std::vector<MultistatusResponse>> multistatus_request(const DavClient& client, std::string_view method,
                                                             const Url& url, std::string_view depth, std::string body) {
  auto response = xml_request(client, method, url, depth, std::move(body));
  // A transport failure passes through unchanged, while a non-207 answer, even another 2xx,
  // becomes error_from_response of that answer.
  if (!response.ok()) return std::move(response).error();
  if (response->status != 207) return error_from_response(*response);
  return parse_multistatus(response->body);
}

Result<DavResponse> find_principal(const DavClient& client, const Url& url) {
  return xml_request(client, "PROPFIND", url, "0", std::string(kPrincipalQuery));
}

Result<std::vector<MultistatusResponse>> find_calendar_home(const DavClient& client, const Url& principal_url) {
  return multistatus_request(client, "PROPFIND", principal_url, "0", std::string(kCalendarHomeQuery));
}

Result<std::vector<RemoteCalendar>> list_calendars(const DavClient& client, const Url& calendar_home_url) {
  auto responses = multistatus_request(client, "PROPFIND", calendar_home_url, "1", std::string(kCollectionQuery));
  if (!responses.ok()) return std::move(responses).error();
  return remote_calendars(*responses);
}

Result<std::vector<MultistatusResponse>> list_object_etags(const DavClient& client, const Url& collection_url) {
  return multistatus_request(client, "REPORT", collection_url, "1", std::string(kEntityTagQuery));
}

Result<std::vector<MultistatusResponse>> list_member_tags(const DavClient& client, const Url& collection_url) {
  return multistatus_request(client, "PROPFIND", collection_url, "1", std::string(kMemberTagQuery));
}

Result<std::vector<FetchedObject>> fetch_objects(const DavClient& client, const Url& collection_url,
                                                 const std::vector<std::string>& hrefs) {
  auto responses = multistatus_request(client, "REPORT", collection_url, "1", multiget_body(hrefs));
  if (!responses.ok()) return std::move(responses).error();
  return calendar_data_items(*responses);
}

Result<std::vector<FetchedObject>> fetch_objects_in_chunks(const DavClient& client, const Url& collection_url,
                                                           const std::vector<std::string>& hrefs,
                                                           std::size_t chunk_size) {
  // A chunk size of zero would never advance start, so it is raised to 1.
  chunk_size = std::max<std::size_t>(chunk_size, 1);
  std::vector<FetchedObject> all;
  all.reserve(hrefs.size());
  for (std::size_t start = 0; start < hrefs.size(); start += chunk_size) {
    // The end is clamped to the list's size. With 250 hrefs and a chunk size of 100, the chunks
    // are [0,100), [100,200) and [200,250).
    const auto end = hrefs.begin() + static_cast<std::ptrdiff_t>(std::min(hrefs.size(), start + chunk_size));
    const std::vector<std::string> chunk(hrefs.begin() + static_cast<std::ptrdiff_t>(start), end);
    auto fetched = fetch_objects(client, collection_url, chunk);
    // Objects already fetched in earlier chunks are dropped, and the caller gets only the error.
    if (!fetched.ok()) return std::move(fetched).error();
    std::move(fetched->begin(), fetched->end(), std::back_inserter(all));
  }
  return all;
}

Result<std::vector<FetchedObject>> find_objects_by_uid(const DavClient& client, const Url& collection_url,
                                                       std::string_view uid) {
  auto responses = multistatus_request(client, "REPORT", collection_url, "1", uid_query_body(uid));
  if (!responses.ok()) return std::move(responses).error();
  return calendar_data_items(*responses);
}

Result<std::vector<std::string>> members_changed_since(const DavClient& client, const Url& collection_url,
                                                       std::string_view sync_token) {
  // The sync-collection REPORT is sent with Depth 0, and the token is escaped into the body.
  auto responses = multistatus_request(client, "REPORT", collection_url, "0", sync_collection_body(sync_token));
  if (!responses.ok()) return std::move(responses).error();
  std::vector<std::string> paths;
  paths.reserve(responses->size());
  // Every response is listed whatever its own status, so a member removed since the token appears
  // alongside the written ones; each href passes through href_path.
  for (const MultistatusResponse& response : *responses) paths.push_back(href_path(response.href));
  return paths;
}

Result<std::optional<FetchedObject>> get_object(const DavClient& client, const Url& object_url) {
  auto response = dav_request(client, "GET", object_url, {{"Accept", std::string(kCalendarContentType)}}, std::nullopt);
  if (!response.ok()) return std::move(response).error();
  // A missing object is not an error: the caller gets an empty optional.
  if (response->status == 404 || response->status == 410) return std::optional<FetchedObject>();
  if (response->status != 200) return error_from_response(*response);
  FetchedObject object;
  // The href is taken from the request URL, not from the server, so it matches the object the
  // caller asked for.
  object.href = object_url.path();
  object.ics = std::move(response->body);
  if (const std::string* etag = response->headers.first("ETag"); etag && is_visible_ascii(*etag)) object.etag = *etag;
  return std::optional<FetchedObject>(std::move(object));
}

Result<PutOutcome> put_object(const DavClient& client, const Url& object_url, std::string ics,
                              const Precondition& precondition) {
  std::vector<HttpHeaders::Field> headers;
  // "If-None-Match: *" makes the server answer 412 when any object already exists at the URL, so a
  // create cannot overwrite. If-Match answers 412 when the object's current tag differs from the
  // one given.
  switch (precondition.kind) {
    case Precondition::Kind::IfNoneMatch:
      headers.emplace_back("If-None-Match", "*");
      break;
    case Precondition::Kind::IfMatch:
      // The tag is sent exactly as stored, quotes included, because If-Match compares the quoted
      // form.
      headers.emplace_back("If-Match", precondition.etag);
      break;
    case Precondition::Kind::Unconditional:
      break;
  }
  auto response =
      dav_request(client, "PUT", object_url, headers, RequestBody{std::string(kCalendarContentType), std::move(ics)});
  if (!response.ok()) return std::move(response).error();
  if (auto outcome = put_outcome_of(*response, true)) return *outcome;
  return error_from_response(*response);
}

Result<PutOutcome> delete_object(const DavClient& client, const Url& object_url,
                                 const std::optional<std::string>& etag) {
  std::vector<HttpHeaders::Field> headers;
  // Without a tag the DELETE is unconditional.
  if (etag) headers.emplace_back("If-Match", *etag);
  auto response = dav_request(client, "DELETE", object_url, headers, std::nullopt);
  if (!response.ok()) return std::move(response).error();
  if (auto outcome = put_outcome_of(*response, false)) return *outcome;
  return error_from_response(*response);
}

}  // namespace tasks_core
