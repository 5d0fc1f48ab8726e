#include "sync/sync_fetch.hpp"

#include <string>
#include <utility>
#include <vector>

#include "dav/calendar_records.hpp"
#include "dav/requests.hpp"
#include "dav/xml.hpp"

namespace quorvel {

using tasks_core::CoreError;
using tasks_core::FetchedObject;
using tasks_core::ListedObject;
using tasks_core::Result;

namespace {

constexpr std::string_view kDavNamespace = "DAV:";

bool is_success(const std::optional<std::uint16_t>& status) { return !status || (*status >= 200 && *status <= 299); }

// The objects of an entity-tag listing, in the server's order, without failed responses and
// without the collection itself.
std::vector<ListedObject> listing_of(const std::vector<tasks_core::MultistatusResponse>& responses,
                                     const tasks_core::Url& collection) {
  const std::string collection_key = tasks_core::href_key(collection.path());
  std::vector<ListedObject> listing;
  listing.reserve(responses.size());
  for (const auto& response : responses) {
    if (!is_success(response.status)) continue;
    std::string href = tasks_core::href_path(response.href);
    if (tasks_core::href_key(href) == collection_key) continue;
    listing.push_back(ListedObject{std::move(href), tasks_core::child_text(response.props, kDavNamespace, "getetag")});
  }
  return listing;
}

}  // namespace

tasks_core::Status fetch_stale_list(Guarded<tasks_core::Store>& store, const tasks_core::DavClient& client,
                                    const tasks_core::Url& home, const tasks_core::StaleList& list) {
  auto collection = home.resolve(list.href);
  if (!collection.ok()) return CoreError::unexpected("invalid href " + list.href + ": " + collection.error().text);

  std::vector<ListedObject> listing;
  std::vector<FetchedObject> objects;
  if (list.has_entries) {
    auto responses = tasks_core::list_object_etags(client, *collection);
    if (!responses.ok()) return std::move(responses).error();
    listing = listing_of(*responses, *collection);
    std::vector<std::string> hrefs;
    {
      auto locked = store.lock();
      hrefs = tasks_core::hrefs_to_fetch(*locked, list.href, listing);
    }
    auto fetched = tasks_core::fetch_objects_in_chunks(client, *collection, hrefs, tasks_core::kMultigetChunkSize);
    if (!fetched.ok()) return std::move(fetched).error();
    objects = std::move(fetched).value();
  } else {
    auto fetched = tasks_core::fetch_all_objects(client, *collection);
    if (!fetched.ok()) return std::move(fetched).error();
    objects = std::move(fetched).value();
    listing.reserve(objects.size());
    for (const FetchedObject& object : objects) listing.push_back(ListedObject{object.href, object.etag});
  }

  auto locked = store.lock();
  tasks_core::apply_remote_objects(*locked, list.href, listing, objects, list.ctag);
  return {};
}

}  // namespace quorvel
