// Multigets sent a few at a time: never more at once than the bound (counted at the server), the
// objects in the order of the chunks whatever the order of the answers, a busy server asked again,
// and a failure that ends the download as the earliest failed chunk's.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dav/requests.hpp"
#include "result_checks.hpp"
#include "scripted_http_server.hpp"
#include "sync/paced_download.hpp"

using namespace tasks_core;
using tasks_core::test::ScriptedHttpServer;
using tasks_core::test::ScriptedReply;
using tasks_core::test::ServedRequest;

namespace {

Url url_of(const std::string& text) { return Url::parse(text).value(); }

std::shared_ptr<DavClient> client_for(const ScriptedHttpServer& server) {
  return build_http_client(url_of(server.url("/")), Credentials{"alice", "secret"}, false).value();
}

std::vector<std::string> hrefs_in(const std::string& body) {
  std::vector<std::string> hrefs;
  std::size_t at = 0;
  while ((at = body.find("<d:href>", at)) != std::string::npos) {
    const std::size_t end = body.find("</d:href>", at);
    hrefs.push_back(body.substr(at + 8, end - at - 8));
    at = end;
  }
  return hrefs;
}

// A multiget's answer: every href with its own path as its text.
ScriptedReply objects_for(const ServedRequest& request) {
  std::string responses;
  for (const std::string& href : hrefs_in(request.body)) {
    responses += "<d:response><d:href>" + href +
                 "</d:href><d:propstat><d:prop><d:getetag>\"1\"</d:getetag>"
                 "<cal:calendar-data>" +
                 href +
                 "</cal:calendar-data></d:prop><d:status>HTTP/1.1 200 OK</d:status>"
                 "</d:propstat></d:response>";
  }
  return ScriptedReply::answer(207, {{"Content-Type", "application/xml; charset=utf-8"}},
                               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<d:multistatus xmlns:d=\"DAV:\" "
                               "xmlns:cal=\"urn:ietf:params:xml:ns:caldav\">" +
                                   responses + "</d:multistatus>");
}

std::vector<std::string> numbered_hrefs(int count) {
  std::vector<std::string> hrefs;
  for (int i = 0; i < count; ++i) hrefs.push_back("/cal/t" + std::to_string(100 + i) + ".ics");
  return hrefs;
}

std::vector<std::string> texts_of(const std::vector<FetchedObject>& objects) {
  std::vector<std::string> texts;
  for (const FetchedObject& object : objects) texts.push_back(object.ics);
  return texts;
}

MultigetPacing quick_pacing(std::size_t first, std::size_t most) {
  MultigetPacing pacing;
  pacing.first = first;
  pacing.most = most;
  pacing.first_pause = std::chrono::milliseconds(5);
  return pacing;
}

// Counts the requests under way at the server. The first request is held until a second one
// arrives (or a long while has passed): a client that sends two at once shows it without timing.
class InFlight {
 public:
  template <class F>
  ScriptedReply serve(const ServedRequest& request, F answer) {
    {
      std::unique_lock lock(mutex_);
      const bool first = seen_++ == 0;
      most_ = std::max(most_, ++now_);
      changed_.notify_all();
      if (first && hold_first_) changed_.wait_for(lock, std::chrono::seconds(10), [&] { return now_ >= 2; });
    }
    ScriptedReply reply = answer(request);
    std::lock_guard lock(mutex_);
    --now_;
    return reply;
  }
  void hold_first(bool hold) { hold_first_ = hold; }
  int most() {
    std::lock_guard lock(mutex_);
    return most_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int seen_ = 0;
  int now_ = 0;
  int most_ = 0;
  bool hold_first_ = false;
};

TEST(PacedDownload, NeverSendsMoreThanTheBoundAndKeepsTheOrderOfTheChunks) {
  const std::vector<std::string> hrefs = numbered_hrefs(25);
  for (const std::size_t bound : {1u, 2u, 4u}) {
    SCOPED_TRACE("bound " + std::to_string(bound));
    InFlight counter;
    counter.hold_first(bound > 1);
    ScriptedHttpServer server([&](const ServedRequest& request) { return counter.serve(request, objects_for); });

    const auto objects = ok_value(
        fetch_objects_paced(*client_for(server), url_of(server.url("/cal/")), hrefs, 2, quick_pacing(2, bound)));

    EXPECT_EQ(texts_of(objects), hrefs);
    EXPECT_EQ(server.request_count(), 13u);
    EXPECT_LE(counter.most(), static_cast<int>(bound));
    if (bound > 1) {
      EXPECT_GE(counter.most(), 2);
    }
  }
}

TEST(PacedDownload, NothingToFetchSendsNothing) {
  ScriptedHttpServer server(objects_for);
  EXPECT_TRUE(ok_value(fetch_objects_paced(*client_for(server), url_of(server.url("/cal/")), {}, 100, {})).empty());
  EXPECT_EQ(server.request_count(), 0u);
}

// A busy answer (503 or 429) sends the chunk again after a pause; every object arrives in order.
TEST(PacedDownload, ABusyServerIsAskedAgain) {
  const std::vector<std::string> hrefs = numbered_hrefs(30);
  for (const std::uint16_t status : {503, 429}) {
    SCOPED_TRACE(status);
    std::mutex mutex;
    std::map<std::string, int> attempts;  // by the chunk's first href
    InFlight counter;
    ScriptedHttpServer server([&](const ServedRequest& request) {
      return counter.serve(request, [&](const ServedRequest& r) {
        const std::string first = hrefs_in(r.body).front();
        std::lock_guard lock(mutex);
        // Every third chunk is refused twice, once with a Retry-After.
        const int attempt = ++attempts[first];
        const bool refused = (std::stoi(first.substr(6)) - 100) % 9 == 0 && attempt <= 2;
        if (!refused) return objects_for(r);
        return ScriptedReply::answer(
            status, attempt == 1 ? std::vector<std::pair<std::string, std::string>>{{"Retry-After", "0"}}
                                 : std::vector<std::pair<std::string, std::string>>{});
      });
    });

    const auto objects =
        ok_value(fetch_objects_paced(*client_for(server), url_of(server.url("/cal/")), hrefs, 3, quick_pacing(4, 4)));

    EXPECT_EQ(texts_of(objects), hrefs);
    EXPECT_EQ(server.request_count(), 10u + 4u * 2u);
    EXPECT_LE(counter.most(), 4);
  }
}

TEST(PacedDownload, ABusyAnswerPastItsRetriesFailsTheDownload) {
  const std::vector<std::string> hrefs = numbered_hrefs(10);
  std::mutex mutex;
  int refused = 0;
  ScriptedHttpServer server([&](const ServedRequest& request) {
    if (hrefs_in(request.body).front() != hrefs[4]) return objects_for(request);
    std::lock_guard lock(mutex);
    ++refused;
    return ScriptedReply::answer(503);
  });
  MultigetPacing pacing = quick_pacing(1, 1);
  pacing.busy_retries = 3;

  EXPECT_EQ(failure_of(fetch_objects_paced(*client_for(server), url_of(server.url("/cal/")), hrefs, 2, pacing)),
            CoreError::http(503, "Service Unavailable"));
  EXPECT_EQ(refused, 4);
  EXPECT_EQ(server.request_count(), 2u + 4u);  // the chunks before it, then no later one
}

// Any other failure ends the download: nothing new is sent, and the earliest failed chunk's error
// is the result whatever the order of the answers.
TEST(PacedDownload, AFailureEndsTheDownloadWithTheEarliestFailedChunk) {
  struct Row {
    const char* name;
    std::size_t bound;
    std::size_t most_requests;
  };
  const std::vector<std::string> hrefs = numbered_hrefs(40);
  for (const Row& row : {Row{"one at a time", 1, 3}, Row{"four at a time", 4, 10}}) {
    SCOPED_TRACE(row.name);
    ScriptedHttpServer server([&](const ServedRequest& request) {
      const std::string first = hrefs_in(request.body).front();
      if (first == hrefs[12]) return ScriptedReply::answer(500);
      if (first == hrefs[8]) {
        // The earlier chunk answers last, when sent together with the later one.
        std::this_thread::sleep_for(std::chrono::milliseconds(row.bound > 1 ? 100 : 0));
        return ScriptedReply::answer(403);
      }
      return objects_for(request);
    });

    EXPECT_EQ(failure_of(fetch_objects_paced(*client_for(server), url_of(server.url("/cal/")), hrefs, 4,
                                             quick_pacing(row.bound, row.bound))),
              CoreError::http(403, "Forbidden"));
    EXPECT_LE(server.request_count(), row.most_requests);
  }
}

// An answer larger than the client keeps is asked for again in halves, by every sender at once:
// each object that fits arrives, in the order of the hrefs, and only an object too large alone is
// set aside. Without a place for those, such an answer fails the download as before.
TEST(PacedDownload, AnAnswerTooLargeIsAskedForInHalves) {
  struct Row {
    const char* name;
    std::size_t bound;
    std::set<std::size_t> huge;  // the positions of the objects too large alone
  };
  const std::vector<std::string> hrefs = numbered_hrefs(40);
  const std::size_t chunk = 8;
  const auto serve = [&](const Row& row) {
    return [&](const ServedRequest& request) {
      std::string responses;
      for (const std::string& href : hrefs_in(request.body)) {
        const auto at = static_cast<std::size_t>(std::find(hrefs.begin(), hrefs.end(), href) - hrefs.begin());
        responses += "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop><cal:calendar-data>" + href +
                     std::string(row.huge.count(at) != 0 ? 3000 : 0, 'x') +
                     "</cal:calendar-data></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
      }
      return ScriptedReply::answer(207, {},
                                   "<d:multistatus xmlns:d=\"DAV:\" xmlns:cal=\"urn:ietf:params:xml:ns:caldav\">" +
                                       responses + "</d:multistatus>");
    };
  };
  // A chunk of 8 small objects (about 1,600 bytes) fits; one with a large object does not.
  const auto client_keeping = [](const ScriptedHttpServer& server) {
    auto client = client_for(server);
    client->body_limit = 2500;
    return client;
  };
  for (const Row& row :
       {Row{"one at a time, one too large", 1, {13}}, Row{"four at a time, three too large", 4, {0, 13, 39}},
        Row{"four at a time, two in one chunk", 4, {17, 22}}, Row{"four at a time, none", 4, {}}}) {
    SCOPED_TRACE(row.name);
    ScriptedHttpServer server(serve(row));
    std::vector<std::string> oversized;

    const auto objects = ok_value(fetch_objects_paced(*client_keeping(server), url_of(server.url("/cal/")), hrefs,
                                                      chunk, quick_pacing(row.bound, row.bound), {}, &oversized));

    std::vector<std::string> fitting, too_large;
    for (std::size_t i = 0; i < hrefs.size(); ++i) (row.huge.count(i) != 0 ? too_large : fitting).push_back(hrefs[i]);
    EXPECT_EQ(texts_of(objects), fitting);
    EXPECT_EQ(oversized, too_large);
    // Each object too large costs at most two multigets per halving of its chunk of 8.
    EXPECT_LE(server.request_count(), hrefs.size() / chunk + 2 * 3 * row.huge.size());
  }

  const Row one{"", 1, {13}};
  ScriptedHttpServer server(serve(one));
  EXPECT_EQ(failure_of(fetch_objects_paced(*client_keeping(server), url_of(server.url("/cal/")), hrefs, chunk,
                                           quick_pacing(1, 1))),
            CoreError::unexpected("the answer's body is larger than 2500 bytes"));
}

// A stop (a sign-out waiting) sends nothing more and ends the download once the answers under way
// are in.
TEST(PacedDownload, AStopEndsTheDownloadWithoutSendingMore) {
  std::atomic<bool> stopped{false};
  ScriptedHttpServer server([&](const ServedRequest& request) {
    stopped = true;
    return objects_for(request);
  });

  EXPECT_EQ(failure_of(fetch_objects_paced(*client_for(server), url_of(server.url("/cal/")), numbered_hrefs(10), 2,
                                           quick_pacing(1, 4), [&] { return stopped.load(); })),
            CoreError::internal(std::string(kDownloadStoppedMessage)));
  EXPECT_EQ(server.request_count(), 1u);
}

TEST(PacedDownload, RetryAfterIsReadInSecondsOnly) {
  struct Row {
    std::optional<std::string> value;
    std::optional<std::chrono::seconds> pause;
  };
  const Row rows[] = {
      {"5", std::chrono::seconds(5)},
      {" 12\t", std::chrono::seconds(12)},
      {"0", std::chrono::seconds(0)},
      {"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt},
      {"-1", std::nullopt},
      {"1.5", std::nullopt},
      {"", std::nullopt},
      {"99999999999", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    HttpHeaders headers;
    if (row.value) headers.add("Retry-After", *row.value);
    EXPECT_EQ(retry_after_of(headers), row.pause) << row.value.value_or("(none)");
  }
}

}  // namespace
