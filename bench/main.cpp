// The benchmark program: checks the generated corpus, then runs the benchmarks Google Benchmark picks.
#include <benchmark/benchmark.h>
#include <libical/ical.h>

#include <cstdio>
#include <cstdlib>

#include "corpus.hpp"
#include "ical/ical.hpp"
#include "platform/memory.hpp"

namespace quorvel::bench {
void register_codec_benchmarks();
void register_store_benchmarks();
void register_cache_benchmarks();
}  // namespace quorvel::bench

namespace {

// Both codecs must read every object, and ours must write each back byte for byte: a benchmark of
// a reader that gives up early, or of a writer that drops something, would measure nothing.
bool corpus_is_sound(const quorvel::bench::Corpus& data) {
  for (const auto& object : data.objects) {
    auto parsed = tasks_core::parse_ical(object.ics);
    if (!parsed.ok() || tasks_core::write_ical(*parsed) != object.ics) {
      std::fprintf(stderr, "corpus: our codec does not round-trip object %s\n", object.uid.c_str());
      return false;
    }
    icalcomponent* theirs = icalparser_parse_string(object.ics.c_str());
    const bool clean = theirs != nullptr && icalcomponent_count_errors(theirs) == 0;
    if (theirs != nullptr) icalcomponent_free(theirs);
    if (!clean) {
      std::fprintf(stderr, "corpus: libical reports errors in object %s\n", object.uid.c_str());
      return false;
    }
  }
  auto whole = tasks_core::parse_ical(data.calendar);
  if (!whole.ok() || tasks_core::write_ical(*whole) != data.calendar) {
    std::fprintf(stderr, "corpus: our codec does not round-trip the joined calendar\n");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // As the program sets its allocator up.
  tasks_core::platform::tune_allocator();
  const auto& data = quorvel::bench::corpus();
  if (!corpus_is_sound(data)) return 1;
  std::fprintf(stderr, "corpus: %zu objects, %zu octets; joined calendar %zu octets\n", data.objects.size(),
               data.object_bytes, data.calendar.size());

  quorvel::bench::register_codec_benchmarks();
  quorvel::bench::register_store_benchmarks();
  quorvel::bench::register_cache_benchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
