// Bringing one changed task list of the server into the store: its entity-tag listing and the download of what is new or changed.
#pragma once

#include <string>
#include <vector>

#include "base/result.hpp"
#include "dav/client.hpp"
#include "guarded.hpp"
#include "store/remote_merge.hpp"
#include "store/store.hpp"
#include "sync/member_listing.hpp"
#include "sync/paced_download.hpp"
#include "url/url.hpp"

namespace quorvel {

// Fetches and merges one stale list (download_stale_list): the list is listed by entity tags and
// only the objects hrefs_to_fetch names are downloaded (all of them for a list without local
// entries), in multigets of at most 100 hrefs sent a few at a time as `pacing` allows. `foreign` remembers the
// objects that hold no task. The store takes the objects (in the order of the listing's chunks,
// whatever the order of the answers) and the list's new ctag only when every request succeeded.
// An href that cannot be resolved against `home` fails with CoreError::Unexpected
// "invalid href {}: {}". The download ends early when `stop` answers true. When objects of the
// list do not read as tasks, or were left out because the answer for one alone was too large (see
// download_stale_list), the notice that says how many (unread_objects_notice) is appended to
// `notices`.
//
// Blocking; the store's mutex is taken only around the store operations. The caller holds the
// synchronisation lock.
tasks_core::Status fetch_stale_list(Guarded<tasks_core::Store>& store, const tasks_core::DavClient& client,
                                    const tasks_core::Url& home, const tasks_core::StaleList& list,
                                    tasks_core::ForeignObjects& foreign, const tasks_core::MultigetPacing& pacing,
                                    std::vector<std::string>& notices, const tasks_core::StopCheck& stop = {});

}  // namespace quorvel
