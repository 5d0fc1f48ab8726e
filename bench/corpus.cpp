#include "corpus.hpp"

namespace quorvel::bench {

const Corpus& corpus() {
  static const Corpus made = [] {
    Corpus c;
    c.objects = generate_objects(kCorpusTasks);
    c.object_bytes = total_bytes(c.objects);
    c.calendar = join_calendar(c.objects);
    return c;
  }();
  return made;
}

}  // namespace quorvel::bench
