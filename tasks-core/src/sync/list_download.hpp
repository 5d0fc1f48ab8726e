// Downloading one changed task list of the server: its entity-tag listing, the choice of objects to fetch, and their download.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "dav/client.hpp"
#include "dav/records.hpp"
#include "dav/xml.hpp"
#include "store/remote_merge.hpp"
#include "url/url.hpp"

namespace tasks_core {

// What the server holds in one list: its listing (href and entity tag of every object) and the
// objects downloaded, both as apply_remote_objects takes them.
struct ListDownload {
  std::vector<ListedObject> listing;
  std::vector<FetchedObject> objects;
};

// Picks the hrefs of a listing to download; the synchronisation gives hrefs_to_fetch run on its store
// (under the store's mutex, where the store is shared).
using ChooseObjects = std::function<std::vector<std::string>(const std::vector<ListedObject>&)>;

// The objects of an entity-tag listing, in the server's order, without failed responses and
// without the collection itself.
std::vector<ListedObject> object_listing(const std::vector<MultistatusResponse>& responses, const Url& collection);

// Downloads one stale list: a list with local entries is listed by entity tags and only the objects
// `choose` names are downloaded, in multigets of at most kMultigetChunkSize hrefs sent one after the
// other; a list without local entries is downloaded whole in one request (its listing is then made
// of the objects). An href that cannot be resolved against `home` fails with
// CoreError::Unexpected "invalid href {}: {}". Blocking; changes no store.
Result<ListDownload> download_stale_list(const DavClient& client, const Url& home, const StaleList& list,
                                         const ChooseObjects& choose);

}  // namespace tasks_core
