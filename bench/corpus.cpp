#include "corpus.hpp"

namespace quorvel::bench {

const Corpus& corpus() {
  static const Corpus made = [] {
    Corpus c;
    c.objects = generate_objects(kCorpusTasks);
    c.object_bytes = total_bytes(c.objects);
    // The reader keeps at most a few bytes per byte of an object (plus a fixed allowance), which a
    // single object always fits: the joined calendar takes the first objects up to that allowance.
    std::size_t bytes = 0;
    std::size_t count = 0;
    while (count < c.objects.size() && bytes + c.objects[count].ics.size() <= kJoinedCalendarBytes) {
      bytes += c.objects[count].ics.size();
      ++count;
    }
    c.calendar = join_calendar({c.objects.begin(), c.objects.begin() + static_cast<std::ptrdiff_t>(count)});
    return c;
  }();
  return made;
}

}  // namespace quorvel::bench
