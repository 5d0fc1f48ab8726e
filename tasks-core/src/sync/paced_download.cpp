#include "sync/paced_download.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "base/log.hpp"
#include "dav/calendar_records.hpp"
#include "dav/request_bodies.hpp"
#include "dav/requests.hpp"
#include "dav/xml.hpp"

namespace tasks_core {

namespace {

using Clock = std::chrono::steady_clock;

// How often a sender waiting out a pause looks whether the program is closing or the download
// is to stop.
constexpr std::chrono::milliseconds kAbandonCheck{100};

// What one multiget brought: its objects or its failure, and whether that failure is the server
// saying it is busy.
struct ChunkAnswer {
  ChunkAnswer(Result<std::vector<FetchedObject>> result, bool busy = false,
              std::optional<std::chrono::seconds> retry_after = std::nullopt)
      : result(std::move(result)), busy(busy), retry_after(retry_after) {}

  Result<std::vector<FetchedObject>> result;
  bool busy;
  std::optional<std::chrono::seconds> retry_after;
};

ChunkAnswer fetch_chunk(const DavClient& client, const Url& collection_url, const std::vector<std::string>& hrefs) {
  auto response = xml_request(client, "REPORT", collection_url, "1", multiget_body(hrefs));
  if (!response.ok()) return {std::move(response).error()};
  if (response->status == 207) {
    auto responses = parse_multistatus(response->body);
    if (!responses.ok()) return {std::move(responses).error()};
    return {calendar_data_items(*responses)};
  }
  const bool busy = response->status == 503 || response->status == 429;
  return {error_from_response(*response), busy, busy ? retry_after_of(response->headers) : std::nullopt};
}

// The shared state of the senders of one download.
class PacedDownload {
 public:
  PacedDownload(const DavClient& client, const Url& collection_url, const std::vector<std::string>& hrefs,
                std::size_t chunk_size, const MultigetPacing& pacing, const StopCheck& stop, bool skip_oversized)
      : client_(client),
        collection_url_(collection_url),
        hrefs_(hrefs),
        pacing_(pacing),
        stop_(stop),
        skip_oversized_(skip_oversized),
        pace_(pacing) {
    for (std::size_t begin = 0; begin < hrefs.size(); begin += chunk_size) {
      waiting_.insert(chunks_.size());
      chunks_.push_back(Chunk{begin, std::min(hrefs.size(), begin + chunk_size), 0, {}, false});
    }
  }

  std::size_t chunk_count() const { return chunks_.size(); }

  // One sender: sends waiting chunks while the pacing allows, until none is left or the download
  // failed.
  void send() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (failure_) return;
      if (waiting_.empty()) {
        if (in_flight_ == 0) return;
        changed_.wait(lock);  // a busy answer may still put a chunk back
        continue;
      }
      if (in_flight_ >= pace_.limit()) {
        changed_.wait(lock);
        continue;
      }
      if (stop_ && stop_()) {
        if (!failure_) failure_.emplace(hrefs_.size(), CoreError::internal(std::string(kDownloadStoppedMessage)));
        changed_.notify_all();
        return;
      }
      const Clock::time_point now = Clock::now();
      if (now < resume_at_ && !requests_abandoned()) {
        changed_.wait_until(lock, std::min(resume_at_, now + kAbandonCheck));
        continue;
      }
      const std::size_t index = *waiting_.begin();
      waiting_.erase(waiting_.begin());
      ++in_flight_;
      const std::uint64_t sent_in = pace_.slowdowns();
      // Copied under the mutex: a split may add chunks while this one is under way.
      const std::size_t begin = chunks_[index].begin;
      const std::size_t end = chunks_[index].end;
      lock.unlock();
      const Clock::time_point sent_at = Clock::now();
      ChunkAnswer answer = fetch(begin, end);
      const Clock::duration took = Clock::now() - sent_at;
      lock.lock();
      --in_flight_;
      settle(index, sent_in, took, std::move(answer));
      changed_.notify_all();
    }
  }

  // The objects in the order of the hrefs' chunks; the hrefs whose answer alone was too large are
  // appended to `oversized` in the order of the hrefs.
  Result<std::vector<FetchedObject>> result(std::vector<std::string>& oversized) && {
    if (failure_) return std::move(failure_->second);
    // Halves of a split chunk stand at the end: the chunks are taken in the order of their hrefs.
    std::sort(chunks_.begin(), chunks_.end(), [](const Chunk& a, const Chunk& b) { return a.begin < b.begin; });
    std::vector<FetchedObject> all;
    all.reserve(hrefs_.size());
    for (Chunk& chunk : chunks_) {
      std::move(chunk.objects.begin(), chunk.objects.end(), std::back_inserter(all));
      if (chunk.oversized) oversized.push_back(hrefs_[chunk.begin]);
    }
    return all;
  }

 private:
  struct Chunk {
    std::size_t begin = 0;
    std::size_t end = 0;
    int busy_answers = 0;
    std::vector<FetchedObject> objects;
    bool oversized = false;  // one href whose answer alone was too large
  };

  ChunkAnswer fetch(std::size_t begin, std::size_t end) const {
    const auto first = hrefs_.begin() + static_cast<std::ptrdiff_t>(begin);
    const auto last = hrefs_.begin() + static_cast<std::ptrdiff_t>(end);
    try {
      return fetch_chunk(client_, collection_url_, std::vector<std::string>(first, last));
    } catch (const std::exception& e) {
      return {CoreError::internal(std::string("downloading tasks failed: ") + e.what())};
    }
  }

  // Takes one answer in (under the mutex). `sent_in` is the number of slow-downs when it was sent,
  // `took` the time from its send to its answer read.
  void settle(std::size_t index, std::uint64_t sent_in, Clock::duration took, ChunkAnswer answer) {
    Chunk& chunk = chunks_[index];
    if (answer.result.ok()) {
      chunk.objects = std::move(answer.result).value();
      busy_in_a_row_ = 0;
      pace_.answered(took, chunk.end - chunk.begin, sent_in);
      return;
    }
    if (answer.busy && chunk.busy_answers < pacing_.busy_retries && !failure_) {
      ++chunk.busy_answers;
      waiting_.insert(index);
      pace_.busy(sent_in);
      ++busy_in_a_row_;
      std::chrono::milliseconds pause = pacing_.first_pause;
      if (answer.retry_after) {
        pause = *answer.retry_after;
      } else {
        for (int i = 1; i < busy_in_a_row_ && pause < pacing_.longest_pause; ++i) pause *= 2;
      }
      pause = std::min(pause, pacing_.longest_pause);
      resume_at_ = std::max(resume_at_, Clock::now() + pause);
      log_info(log_target::sync, "{} is busy ({}); {} multiget(s) at once, the next in {} ms", collection_url_.path(),
               core_error_message(answer.result.error()), pace_.limit(), pause.count());
      return;
    }
    if (skip_oversized_ && !failure_ && is_answer_too_large(answer.result.error())) {
      set_aside_oversized(index);
      return;
    }
    if (!failure_ || chunk.begin < failure_->first) failure_.emplace(chunk.begin, std::move(answer.result).error());
  }

  // A chunk whose answer was larger than an answer may be (under the mutex). Its hrefs are asked
  // for again in two halves, each split again while too large, so that one huge object costs the
  // others nothing and about two multigets per halving; a single href left is set aside.
  void set_aside_oversized(std::size_t index) {
    Chunk& chunk = chunks_[index];
    if (chunk.end - chunk.begin == 1) {
      chunk.oversized = true;
      log_warn(log_target::sync, "{} is larger than an answer may be; it is not downloaded", hrefs_[chunk.begin]);
      return;
    }
    const std::size_t middle = chunk.begin + (chunk.end - chunk.begin) / 2;
    Chunk second{middle, chunk.end, 0, {}, false};
    log_info(log_target::sync, "the multiget of {} objects of {} is too large; asking for them in halves",
             chunk.end - chunk.begin, collection_url_.path());
    chunk.end = middle;
    waiting_.insert(index);
    waiting_.insert(chunks_.size());
    chunks_.push_back(std::move(second));  // `chunk` is not used past here
  }

  const DavClient& client_;
  const Url& collection_url_;
  const std::vector<std::string>& hrefs_;
  MultigetPacing pacing_;
  const StopCheck& stop_;
  bool skip_oversized_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Chunk> chunks_;
  std::set<std::size_t> waiting_;  // chunks to send (again), earliest first
  MultigetPace pace_;
  std::size_t in_flight_ = 0;
  int busy_in_a_row_ = 0;
  Clock::time_point resume_at_{};
  // The failure of the failed chunk whose hrefs come first, by the position of its first href.
  std::optional<std::pair<std::size_t, CoreError>> failure_;
};

}  // namespace

std::optional<std::chrono::seconds> retry_after_of(const HttpHeaders& headers) {
  const std::string* value = headers.first("Retry-After");
  if (value == nullptr) return std::nullopt;
  std::string_view text = *value;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty() || text.size() > 9) return std::nullopt;
  long seconds = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
  }
  return std::chrono::seconds(seconds);
}

Result<std::vector<FetchedObject>> fetch_objects_paced(const DavClient& client, const Url& collection_url,
                                                       const std::vector<std::string>& hrefs, std::size_t chunk_size,
                                                       const MultigetPacing& pacing, const StopCheck& stop,
                                                       std::vector<std::string>* oversized) {
  PacedDownload download(client, collection_url, hrefs, std::max<std::size_t>(chunk_size, 1), pacing, stop,
                         oversized != nullptr);
  std::vector<std::thread> helpers;
  const std::size_t senders = std::min(std::max<std::size_t>(pacing.most, 1), download.chunk_count());
  for (std::size_t i = 1; i < senders; ++i) {
    try {
      helpers.emplace_back([&download] { download.send(); });
    } catch (const std::system_error& e) {
      log_warn(log_target::sync, "could not start a download thread: {}", e.what());
      break;
    }
  }
  download.send();
  for (std::thread& helper : helpers) helper.join();
  std::vector<std::string> set_aside;
  auto objects = std::move(download).result(set_aside);
  if (objects.ok() && oversized != nullptr) *oversized = std::move(set_aside);
  return objects;
}

}  // namespace tasks_core
