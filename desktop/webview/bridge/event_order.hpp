// The order of the events on their way to the pages: batches of events emitted close together, each delivered in one call, never ahead of what the bridge posted before them.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// Events emitted and not yet handed to the pages, in batches in the order emitted. A batch's flush
// is posted to the main thread with its first event; the events emitted after it join it until the
// bridge posts anything else (an answer, another flush), so that events emitted close together (a
// command's status and its changes) reach each page in one call into it, and none reaches a page
// ahead of what was posted before it. Used from any thread.
class EventOrder {
 public:
  struct Event {
    std::string event;
    std::string payload;
    std::optional<std::string> target;
  };
  struct Batch {
    std::uint64_t posted_as = 0;
    std::vector<Event> events;
  };

  // Takes the event into the open batch; true when it opened a new one, whose flush the caller then posts.
  bool hold(Event event);

  // Counts a post that is not a flush, before it is made: events emitted after it open a batch of their own.
  void count_post();

  // The oldest batch, taken out (an empty one when there is none).
  Batch take_oldest();

 private:
  std::mutex mutex_;
  std::uint64_t posts_ = 0;
  std::deque<Batch> batches_;
};

}  // namespace quorvel
