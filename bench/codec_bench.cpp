// iCalendar parse and write of the corpus through our codec and through libical, the same work each.
#include <benchmark/benchmark.h>
#include <libical/ical.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "corpus.hpp"
#include "ical/ical.hpp"

namespace quorvel::bench {
namespace {

using tasks_core::Component;
using tasks_core::parse_ical;
using tasks_core::write_ical;

// Parses one text and writes it back, as a store edit or a fetched object does.
bool ours_round_trip(const std::string& text) {
  // A failed parse returns false, so the caller stops the benchmark rather than timing an early
  // exit.
  auto parsed = parse_ical(text);
  if (!parsed.ok()) return false;
  std::string written = write_ical(*parsed);
  // Passing the written buffer to DoNotOptimize keeps the write from being discarded as unused.
  benchmark::DoNotOptimize(written.data());
  return true;
}

bool libical_round_trip(const std::string& text) {
  // A null result counts as a failed parse, and nothing is freed in that case.
  icalcomponent* parsed = icalparser_parse_string(text.c_str());
  if (parsed == nullptr) return false;
  // The _r variant gives the caller ownership of the string, so it is freed with std::free before
  // the component itself is freed.
  char* written = icalcomponent_as_ical_string_r(parsed);
  benchmark::DoNotOptimize(written);
  std::free(written);
  icalcomponent_free(parsed);
  return true;
}

// The round-trip function is a template argument, so both codecs run through the same loop and the
// same byte count; each iteration round-trips every corpus object in turn.
template <bool (*RoundTrip)(const std::string&)>
void round_trip_objects(benchmark::State& state) {
  const Corpus& data = corpus();
  for (auto _ : state) {
    for (const CalendarObject& object : data.objects) {
      if (!RoundTrip(object.ics)) {
        // After SkipWithError the function returns at once, leaving the timing loop with the run
        // marked as failed.
        state.SkipWithError("an object did not parse");
        return;
      }
    }
  }
  // Bytes per iteration are the total size of the corpus objects, so 3 iterations over 5 MB of
  // objects report 15 MB processed.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.object_bytes));
}

template <bool (*RoundTrip)(const std::string&)>
void round_trip_calendar(benchmark::State& state) {
  const Corpus& data = corpus();
  for (auto _ : state) {
    // The joined calendar is one text holding the first objects up to kJoinedCalendarBytes, parsed
    // and written as a whole.
    if (!RoundTrip(data.calendar)) {
      state.SkipWithError("the calendar did not parse");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.calendar.size()));
}

void ours_parse_objects(benchmark::State& state) {
  const Corpus& data = corpus();
  for (auto _ : state) {
    for (const CalendarObject& object : data.objects) {
      auto parsed = parse_ical(object.ics);
      // Only parsing is timed here; the result is kept alive through DoNotOptimize, and failures
      // are not checked.
      benchmark::DoNotOptimize(parsed);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.object_bytes));
}

void libical_parse_objects(benchmark::State& state) {
  const Corpus& data = corpus();
  for (auto _ : state) {
    for (const CalendarObject& object : data.objects) {
      icalcomponent* parsed = icalparser_parse_string(object.ics.c_str());
      benchmark::DoNotOptimize(parsed);
      // Each component is freed inside the loop, so libical's timing includes deallocation, just
      // as ours includes destroying the parsed result at the end of each pass.
      icalcomponent_free(parsed);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.object_bytes));
}

void ours_write_objects(benchmark::State& state) {
  const Corpus& data = corpus();
  std::vector<Component> parsed;
  // Parsing happens before the timed loop, so only writing is measured; dereferencing the result
  // relies on every object parsing, which main checks before any benchmark runs.
  for (const CalendarObject& object : data.objects) parsed.push_back(*parse_ical(object.ics));
  for (auto _ : state) {
    for (const Component& component : parsed) {
      std::string written = write_ical(component);
      benchmark::DoNotOptimize(written.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.object_bytes));
}

void libical_write_objects(benchmark::State& state) {
  const Corpus& data = corpus();
  std::vector<icalcomponent*> parsed;
  // These components stay owned here through the whole loop and are freed after it, outside the
  // timed span.
  for (const CalendarObject& object : data.objects) parsed.push_back(icalparser_parse_string(object.ics.c_str()));
  for (auto _ : state) {
    for (icalcomponent* component : parsed) {
      char* written = icalcomponent_as_ical_string_r(component);
      benchmark::DoNotOptimize(written);
      std::free(written);
    }
  }
  for (icalcomponent* component : parsed) icalcomponent_free(component);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.object_bytes));
}

}  // namespace

void register_codec_benchmarks() {
  // Every benchmark reports in milliseconds, and the names pair ours and libical for the same
  // operation so that their figures can be compared.
  benchmark::RegisterBenchmark("ical/round_trip/objects/ours", round_trip_objects<ours_round_trip>)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ical/round_trip/objects/libical", round_trip_objects<libical_round_trip>)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ical/round_trip/calendar/ours", round_trip_calendar<ours_round_trip>)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ical/round_trip/calendar/libical", round_trip_calendar<libical_round_trip>)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ical/parse/objects/ours", ours_parse_objects)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ical/parse/objects/libical", libical_parse_objects)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ical/write/objects/ours", ours_write_objects)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ical/write/objects/libical", libical_write_objects)->Unit(benchmark::kMillisecond);
}

}  // namespace quorvel::bench
