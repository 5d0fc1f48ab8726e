#include "sync/sync_fetch.hpp"

#include <string>
#include <utility>
#include <vector>

#include "sync/list_download.hpp"

namespace quorvel {

tasks_core::Status fetch_stale_list(Guarded<tasks_core::Store>& store, const tasks_core::DavClient& client,
                                    const tasks_core::Url& home, const tasks_core::StaleList& list,
                                    tasks_core::ForeignObjects& foreign, const tasks_core::MultigetPacing& pacing,
                                    std::vector<std::string>& notices, const tasks_core::StopCheck& stop) {
  const auto choose = [&](const std::vector<tasks_core::ListedObject>& listing) {
    auto locked = store.lock();
    return tasks_core::hrefs_to_fetch(*locked, list.href, listing);
  };
  auto download = tasks_core::download_stale_list(client, home, list, choose, foreign, pacing, stop);
  if (!download.ok()) return std::move(download).error();

  auto locked = store.lock();
  tasks_core::UnreadObjects unread =
      tasks_core::apply_remote_objects(*locked, list.href, download->listing, download->objects, list.ctag);
  tasks_core::count_oversized(*download, unread);
  if (auto notice = tasks_core::unread_objects_notice(*locked, list.href, unread))
    notices.push_back(std::move(*notice));
  return {};
}

}  // namespace quorvel
