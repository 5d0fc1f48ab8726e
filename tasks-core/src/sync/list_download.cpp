#include "sync/list_download.hpp"

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/log.hpp"
#include "dav/calendar_records.hpp"
#include "dav/http_transport.hpp"
#include "dav/requests.hpp"
#include "store/store.hpp"

namespace tasks_core {

namespace {

using ForeignTags = std::unordered_map<std::string, std::string>;  // task key -> entity tag

bool is_success(const std::optional<std::uint16_t>& status) { return !status || (*status >= 200 && *status <= 299); }

// A failure that another way of asking may get past: the server answered, but not as needed.
bool is_refusal(const CoreError& error) {
  return error.is(CoreError::Kind::Http) || error.is(CoreError::Kind::Unexpected);
}

// The listing of the task objects of a collection. Members known to hold no task under their tag
// are left out and carried into `still_foreign`.
Result<std::vector<ListedObject>> list_tasks(const DavClient& client, const Url& collection, const ForeignTags* known,
                                             ForeignTags& still_foreign) {
  auto responses = list_member_tags(client, collection);
  if (!responses.ok() && !is_refusal(responses.error())) return std::move(responses).error();
  std::optional<std::vector<ListedMember>> members;
  if (responses.ok()) members = member_listing(*responses, collection);
  if (!members) {
    log_info(log_target::sync, "the member listing of {} did not serve; listing its tasks by REPORT",
             collection.path());
    auto tagged = list_object_etags(client, collection);
    if (!tagged.ok()) return std::move(tagged).error();
    return object_listing(*tagged, collection);
  }

  std::vector<ListedObject> listing;
  listing.reserve(members->size());
  for (ListedMember& member : *members) {
    if (member.kind == MemberKind::NotTask) continue;
    if (known != nullptr && member.etag) {
      std::string key = task_key(member.href);
      auto seen = known->find(key);
      if (seen != known->end() && seen->second == *member.etag) {
        still_foreign.emplace(std::move(key), *member.etag);
        continue;
      }
    }
    listing.push_back(ListedObject{std::move(member.href), std::move(member.etag)});
  }
  return listing;
}

// Leaves the downloaded objects that hold no task out of the objects and the listing, and
// remembers them under their tag.
void set_aside_foreign(ListDownload& download, ForeignTags& foreign) {
  std::unordered_set<std::string> dropped;
  std::erase_if(download.objects, [&](const FetchedObject& object) {
    if (holds_vtodo(object.ics)) return false;
    std::string key = task_key(object.href);
    if (object.etag) foreign[key] = *object.etag;
    dropped.insert(std::move(key));
    return true;
  });
  if (dropped.empty()) return;
  std::erase_if(download.listing, [&](const ListedObject& item) { return dropped.count(task_key(item.href)) != 0; });
}

// The listed tag of each object of a listing, by task key.
std::unordered_map<std::string, std::string> listed_tags(const std::vector<ListedObject>& listing) {
  std::unordered_map<std::string, std::string> tags;
  for (const ListedObject& item : listing) {
    if (item.etag) tags.emplace(task_key(item.href), *item.etag);
  }
  return tags;
}

// The hrefs of `wanted` without those `known` remembers as too large under the tag listed now;
// those are carried into `still_oversized`.
std::vector<std::string> leave_out_oversized(std::vector<std::string> wanted, const std::vector<ListedObject>& listing,
                                             const ForeignTags* known, ForeignTags& still_oversized) {
  if (known == nullptr || known->empty()) return wanted;
  const std::unordered_map<std::string, std::string> tags = listed_tags(listing);
  std::erase_if(wanted, [&](const std::string& href) {
    std::string key = task_key(href);
    auto seen = known->find(key);
    auto tag = tags.find(key);
    if (seen == known->end() || tag == tags.end() || seen->second != tag->second) return false;
    still_oversized.emplace(std::move(key), tag->second);
    return true;
  });
  return wanted;
}

// Remembers the objects the download found too large under their listed tag (one listed without a
// tag cannot be told apart from its next version and is asked for again next time).
void remember_oversized(const ListDownload& download, ForeignTags& oversized) {
  if (download.oversized.empty()) return;
  const std::unordered_map<std::string, std::string> tags = listed_tags(download.listing);
  for (const std::string& href : download.oversized) {
    std::string key = task_key(href);
    if (auto tag = tags.find(key); tag != tags.end()) oversized[std::move(key)] = tag->second;
  }
}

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
                                         const ChooseObjects& choose, ForeignObjects& foreign,
                                         const MultigetPacing& pacing, const StopCheck& stop) {
  auto collection = home.resolve(list.href);
  if (!collection.ok()) return CoreError::unexpected("invalid href " + list.href + ": " + collection.error().text);

  ListDownload download;
  auto known = foreign.by_list.find(list.href);
  ForeignTags now_foreign;
  auto listing =
      list_tasks(client, *collection, known == foreign.by_list.end() ? nullptr : &known->second, now_foreign);
  if (!listing.ok()) return std::move(listing).error();
  download.listing = std::move(listing).value();
  ForeignTags now_oversized;
  auto known_oversized = foreign.oversized_by_list.find(list.href);
  const std::vector<std::string> wanted = leave_out_oversized(
      choose(download.listing), download.listing,
      known_oversized == foreign.oversized_by_list.end() ? nullptr : &known_oversized->second, now_oversized);
  auto fetched =
      fetch_objects_paced(client, *collection, wanted, kMultigetChunkSize, pacing, stop, &download.oversized);
  if (!fetched.ok()) return std::move(fetched).error();
  download.objects = std::move(fetched).value();
  set_aside_foreign(download, now_foreign);
  remember_oversized(download, now_oversized);
  if (now_oversized.empty()) {
    foreign.oversized_by_list.erase(list.href);
  } else {
    foreign.oversized_by_list[list.href] = std::move(now_oversized);
  }

  if (now_foreign.empty()) {
    foreign.by_list.erase(list.href);
  } else {
    foreign.by_list[list.href] = std::move(now_foreign);
  }
  return download;
}

void count_oversized(const ListDownload& download, UnreadObjects& unread) {
  for (const std::string& href : download.oversized) {
    if (++unread.count == 1)
      unread.first_reason = href + " is larger than " + std::to_string(kMaxAnswerBytes >> 20) + " MiB";
  }
}

}  // namespace tasks_core
