// Downloading one changed task list of the server: its listing, the choice of objects to fetch, and their download.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "dav/client.hpp"
#include "dav/records.hpp"
#include "dav/xml.hpp"
#include "store/remote_merge.hpp"
#include "sync/member_listing.hpp"
#include "sync/paced_download.hpp"
#include "url/url.hpp"

namespace tasks_core {

// What the server holds in one list: its listing (href and entity tag of every task object) and
// the objects downloaded, both as apply_remote_objects takes them.
struct ListDownload {
  std::vector<ListedObject> listing;
  std::vector<FetchedObject> objects;
  // The hrefs whose answer alone was larger than an answer may be: not among `objects`, still in
  // the listing.
  std::vector<std::string> oversized;
};

// Picks the hrefs of a listing to download; the synchronisation gives hrefs_to_fetch run on its store
// (under the store's mutex, where the store is shared).
using ChooseObjects = std::function<std::vector<std::string>(const std::vector<ListedObject>&)>;

// The objects of an entity-tag listing (REPORT), in the server's order, without failed responses
// and without the collection itself.
std::vector<ListedObject> object_listing(const std::vector<MultistatusResponse>& responses, const Url& collection);

// Downloads one stale list.
//
// A list is listed with one PROPFIND Depth 1 (entity tags and content types),
// which servers answer from their index where the entity-tag REPORT reads and filters every object
// (on a large list, ten times slower, and past the server's time limit). Members whose content type
// names another component, and members `foreign` remembers as holding no task under the same tag,
// are left out. Only the objects `choose` names are downloaded, in multigets of at most
// kMultigetChunkSize hrefs sent a few at a time as `pacing` allows (fetch_objects_paced: the
// objects come in the order of the chunks whatever the order of the answers, and a busy server is
// asked again after a pause; `stop` ends it early); a downloaded object that holds no VTODO is
// left out of the listing and the objects and remembered in `foreign`. A server whose PROPFIND
// answer cannot serve (refused, unreadable, without entity tags) is listed with the entity-tag
// REPORT instead.
//
// A list without local entries takes the same route, never one calendar-query with the data of the
// whole list: a server reads and filters every object for it and looks each up again, one request
// on one worker (on the Baikal-like server past its 30 s time limit at 20,000 tasks, where its
// failure cost a first synchronisation that long; at 5,000 tasks 2x the listing and paced
// multigets on a quiet machine, 0.8-1.2x on a busy one); for a list of a hundred tasks the whole
// query would save about 10 ms.
//
// A multiget answer larger than an answer may be is asked for again in halves (fetch_objects_paced);
// an object whose answer alone is too large is left out of the objects, kept in the listing (a
// task stored before stays as it was) and listed in `oversized`, and `foreign` remembers it under
// its listed tag: while it keeps that tag it is neither downloaded nor listed in `oversized` again.
//
// An href that cannot be resolved against `home` fails with CoreError::Unexpected
// "invalid href {}: {}". Blocking; changes no store.
Result<ListDownload> download_stale_list(const DavClient& client, const Url& home, const StaleList& list,
                                         const ChooseObjects& choose, ForeignObjects& foreign,
                                         const MultigetPacing& pacing = {}, const StopCheck& stop = {});

// Counts the objects a download left out for their size among the objects of its list that could
// not be read, each with the reason "{href} is larger than 32 MiB" (the first reason stays that of
// an object the reader refused, when there is one).
void count_oversized(const ListDownload& download, UnreadObjects& unread);

}  // namespace tasks_core
