// How many multigets a download keeps at the server at once: the number learned from how fast and how busy the server's answers are, within a bound.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace tasks_core {

// How many multigets a download keeps at the server at once, and how it answers a busy server
// (503 Service Unavailable or 429 Too Many Requests).
//
// The download starts with `first` multigets at once. While no answer has been slow or busy, a
// round of answers (as many as are allowed at once) doubles the number; after that a round adds
// one; never more than `most`. An answer is slow when its time per href is more than
// `slow_factor` times the fastest seen in this download: the server is queueing what it gets, and
// one fewer goes at once, but never fewer than `first` (a slow answer takes back only what fast
// rounds added: on a busy machine the answers' times scatter, and a number walked down to one by
// that scatter left the server one worker's share of the machine). A busy answer halves the
// number (at least one, below `first` too: the server said so) and pauses every new send for the
// answer's Retry-After (whole seconds), or for `first_pause` doubled with each busy answer in a
// row when it gives none, at most `longest_pause`; the busy multiget is sent again, at most
// `busy_retries` times, after which its busy answer fails the download.
//
// `first` is 4, what the Baikal-like test server's PHP workers take at once: a first round of 2
// left half of them idle while a list of 5,000 tasks needs only about 12 rounds. `most` is 8:
// against that server (and with 2 workers, as the tests of a list of 20,000 tasks run it) 8 at
// once is answered in full and well within the time limit, and the slow answers keep the number
// near what the workers take. A server with fewer workers queues the rest of the first number,
// which costs it no time: each multiget is still answered well within its limit.
struct MultigetPacing {
  std::size_t first = 4;
  std::size_t most = 8;
  double slow_factor = 2.0;
  int busy_retries = 4;
  std::chrono::milliseconds first_pause{1000};
  std::chrono::milliseconds longest_pause{30'000};

  // A fixed number at once (for measurements): first = most = `count`, no answer counted slow.
  static MultigetPacing fixed(std::size_t count) {
    MultigetPacing pacing;
    pacing.first = count;
    pacing.most = count;
    pacing.slow_factor = std::numeric_limits<double>::infinity();
    return pacing;
  }
};

// The number of multigets at once of one download, as its answers come in. Answers sent before
// the last slow-down met the same crowd: of them only the first slow or busy one lowers the
// number. Not thread-safe (the download calls it under its mutex); reads no clock.
class MultigetPace {
 public:
  using Duration = std::chrono::steady_clock::duration;

  explicit MultigetPace(const MultigetPacing& pacing);

  std::size_t limit() const { return limit_; }
  // The slow-downs so far: a multiget remembers it when sent and hands it back with its answer.
  std::uint64_t slowdowns() const { return slowdowns_; }

  // A multiget of `hrefs` hrefs answered in `took`.
  void answered(Duration took, std::size_t hrefs, std::uint64_t sent_in);
  // A multiget answered busy.
  void busy(std::uint64_t sent_in);

 private:
  void slow_down(std::size_t to);

  std::size_t first_;
  std::size_t most_;
  double slow_factor_;
  std::size_t limit_;
  std::size_t good_in_round_ = 0;  // answers neither slow nor busy since the number last changed
  std::uint64_t slowdowns_ = 0;
  std::optional<double> fastest_;  // seconds per href
};

}  // namespace tasks_core
