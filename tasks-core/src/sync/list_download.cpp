#include "sync/list_download.hpp"

#include <optional>
#include <utility>

#include "dav/calendar_records.hpp"
#include "dav/requests.hpp"

namespace tasks_core {

namespace {

bool is_success(const std::optional<std::uint16_t>& status) { return !status || (*status >= 200 && *status <= 299); }

}  // namespace

std::vector<ListedObject> object_listing(const std::vector<MultistatusResponse>& responses, const Url& collection) {
  const std::string collection_key = href_key(collection.path());
  std::vector<ListedObject> listing;
  listing.reserve(responses.size());
  for (const auto& response : responses) {
    if (!is_success(response.status)) continue;
    std::string href = href_path(response.href);
    if (href_key(href) == collection_key) continue;
    listing.push_back(ListedObject{std::move(href), child_text(response.props, kDavNamespace, "getetag")});
  }
  return listing;
}

Result<ListDownload> download_stale_list(const DavClient& client, const Url& home, const StaleList& list,
                                         const ChooseObjects& choose) {
  auto collection = home.resolve(list.href);
  if (!collection.ok()) return CoreError::unexpected("invalid href " + list.href + ": " + collection.error().text);

  ListDownload download;
  if (list.has_entries) {
    auto responses = list_object_etags(client, *collection);
    if (!responses.ok()) return std::move(responses).error();
    download.listing = object_listing(*responses, *collection);
    auto fetched = fetch_objects_in_chunks(client, *collection, choose(download.listing), kMultigetChunkSize);
    if (!fetched.ok()) return std::move(fetched).error();
    download.objects = std::move(fetched).value();
  } else {
    auto fetched = fetch_all_objects(client, *collection);
    if (!fetched.ok()) return std::move(fetched).error();
    download.objects = std::move(fetched).value();
    download.listing.reserve(download.objects.size());
    for (const FetchedObject& object : download.objects) {
      download.listing.push_back(ListedObject{object.href, object.etag});
    }
  }
  return download;
}

}  // namespace tasks_core
