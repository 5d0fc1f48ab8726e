// The benchmarks' shared data: 10,000 generated calendar objects, made once per run.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "vtodo_generator.hpp"

namespace quorvel::bench {

inline constexpr std::size_t kCorpusTasks = 10000;
// The joined calendar's size: a large calendar that the reader still takes whole.
inline constexpr std::size_t kJoinedCalendarBytes = 256 * 1024;

struct Corpus {
  std::vector<CalendarObject> objects;  // one VCALENDAR with one VTODO each
  std::size_t object_bytes = 0;         // their total size
  std::string calendar;                 // the first of them in one VCALENDAR
};

const Corpus& corpus();

}  // namespace quorvel::bench
