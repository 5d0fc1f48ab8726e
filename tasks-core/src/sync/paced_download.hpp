// Downloading many objects of one collection in multigets sent a few at a time, as many at once as the server's answers allow (multiget_pace.hpp).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "dav/client.hpp"
#include "dav/records.hpp"
#include "sync/multiget_pace.hpp"
#include "url/url.hpp"

namespace tasks_core {

// Asked before each multiget and during pauses: true ends the download (a sign-out waits for it).
using StopCheck = std::function<bool()>;

// The failure of a download ended by its StopCheck.
inline constexpr std::string_view kDownloadStoppedMessage = "the download was stopped";

// The Retry-After of an answer as a pause: delta-seconds only (an HTTP date, or none, gives none).
std::optional<std::chrono::seconds> retry_after_of(const HttpHeaders& headers);

// Downloads the objects of `hrefs` in multigets of at most `chunk_size` hrefs each, sent as
// `pacing` allows. The objects come back in the order of the chunks, each chunk's as the server
// answered it: what fetching the chunks one after the other gives. The first failure (other than a
// busy answer with retries left) stops new sends; once the multigets under way have ended, the
// failure of the earliest chunk is the result. Blocking: it sends from the calling thread and up
// to `pacing.most - 1` threads of its own, all ended on return. Abandoned requests (the program
// closing) end it within about a second; so does `stop` answering true (nothing more is sent, and
// once the multigets under way have ended it fails with CoreError::Internal
// kDownloadStoppedMessage unless an earlier chunk failed).
//
// With `oversized`, a multiget whose answer is larger than an answer may be (is_answer_too_large)
// is asked for again in halves, each halved again while too large; an href whose answer alone is
// too large is left out and, on success, listed in `oversized` (in the order of `hrefs`), and the
// download goes on without it. Without it, such an answer fails the download like any other.
Result<std::vector<FetchedObject>> fetch_objects_paced(const DavClient& client, const Url& collection_url,
                                                       const std::vector<std::string>& hrefs, std::size_t chunk_size,
                                                       const MultigetPacing& pacing, const StopCheck& stop = {},
                                                       std::vector<std::string>* oversized = nullptr);

}  // namespace tasks_core
