// The number of multigets at once: doubled by rounds of fast answers until the first slow-down,
// then one more per round, one fewer for a slow answer (by its time per href against the fastest)
// but never below the first number, halved for a busy one, once per crowd of answers sent before
// the last slow-down, within its bounds.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "sync/multiget_pace.hpp"

using namespace tasks_core;

namespace {

struct Event {
  enum Kind { Answer, Busy } kind;
  int ms = 0;     // an answer's time
  int hrefs = 0;  // an answer's hrefs
  bool sent_before_last_slowdown = false;
};

Event fast(int hrefs = 100) { return {Event::Answer, hrefs, hrefs}; }  // 1 ms per href
Event answer(int ms, int hrefs = 100, bool stale = false) { return {Event::Answer, ms, hrefs, stale}; }
Event busy(bool stale = false) { return {Event::Busy, 0, 0, stale}; }

MultigetPacing pacing_of(std::size_t first, std::size_t most) {
  MultigetPacing pacing;
  pacing.first = first;
  pacing.most = most;
  return pacing;
}

struct Row {
  const char* name;
  MultigetPacing pacing;
  std::vector<Event> events;
  std::vector<std::size_t> limits;  // the number at once to start with, then after each event
};

TEST(MultigetPace, FollowsTheAnswers) {
  const Row rows[] = {
      {"fast rounds double the number up to the most",
       pacing_of(2, 8),
       {fast(), fast(), fast(), fast(), fast(), fast(), fast(), fast(), fast(), fast(), fast(), fast(), fast(), fast()},
       {2, 2, 4, 4, 4, 4, 8, 8, 8, 8, 8, 8, 8, 8, 8}},
      {"after a slow answer a fast round adds one",
       pacing_of(2, 8),
       {fast(), fast(), answer(250), fast(), fast(), fast(), fast(), fast(), fast(), fast()},
       {2, 2, 4, 3, 3, 3, 4, 4, 4, 4, 5}},
      {"twice the fastest time per href is not yet slow",
       pacing_of(2, 8),
       {fast(), answer(200), answer(400, 200), fast(), fast(), fast(), fast()},
       {2, 2, 4, 4, 4, 4, 8, 8}},
      {"a slow answer sent before the last slow-down lowers nothing more",
       pacing_of(2, 8),
       {fast(), fast(), answer(300), answer(300, 100, true), answer(300, 100, true), answer(300)},
       {2, 2, 4, 3, 3, 3, 2}},
      {"a slow answer never takes the number below the first, but ends the doubling",
       pacing_of(4, 8),
       {fast(), answer(300), answer(300), fast(), fast(), fast(), fast()},
       {4, 4, 4, 4, 4, 4, 4, 5}},
      {"time per href: a short chunk's answer sets the fastest, a short slow one is slow",
       pacing_of(2, 4),
       {fast(11), answer(150), answer(50, 10)},
       {2, 2, 4, 3}},
      {"a busy answer halves the number, once per crowd, never below one",
       pacing_of(8, 8),
       {busy(), busy(true), busy(), busy(), busy(), fast(), fast()},
       {8, 4, 4, 2, 1, 1, 2, 2}},
      {"a busy answer goes below the first number; a slow answer lowers nothing more there",
       pacing_of(4, 8),
       {busy(), fast(), fast(), answer(300)},
       {4, 2, 2, 3, 3}},
      {"a busy answer of an earlier crowd lowers nothing but starts the round again",
       pacing_of(8, 8),
       {busy(), fast(), fast(), fast(), busy(true), fast(), fast(), fast(), fast()},
       {8, 4, 4, 4, 4, 4, 4, 4, 4, 5}},
      {"a fixed number stays whatever the answers' times",
       MultigetPacing::fixed(4),
       {fast(), answer(1000), fast(), fast(), fast(), fast()},
       {4, 4, 4, 4, 4, 4, 4}},
      {"the first number is held within one and the most", pacing_of(16, 8), {}, {8}},
      {"a most of zero is one", pacing_of(0, 0), {fast(), fast()}, {1, 1, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MultigetPace pace(row.pacing);
    std::vector<std::size_t> limits{pace.limit()};
    for (const Event& event : row.events) {
      const std::uint64_t sent_in =
          event.sent_before_last_slowdown && pace.slowdowns() > 0 ? pace.slowdowns() - 1 : pace.slowdowns();
      if (event.kind == Event::Busy) {
        pace.busy(sent_in);
      } else {
        pace.answered(std::chrono::milliseconds(event.ms), static_cast<std::size_t>(event.hrefs), sent_in);
      }
      limits.push_back(pace.limit());
    }
    EXPECT_EQ(limits, row.limits);
  }
}

}  // namespace
