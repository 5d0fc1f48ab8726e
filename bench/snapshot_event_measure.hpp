// The native half of what the pages are told: the whole snapshot written as JSON text, and one edit's changes.
#pragma once

#include <string>

namespace quorvel::bench {

// Opens the cache file at `cache_path`, writes its snapshot JSON to `snapshot_out` (what the page's
// half of the measurement reads), then, `repeat` times, writes the snapshot again
// (snapshot_event.json_ms). Then, `repeat` times, edits one task and writes the changes the pages
// are told instead (changes_event.json_ms, changes_event.kib). Prints the medians and
// snapshot_event.mib; answers the exit code.
int measure_snapshot_event(const std::string& cache_path, const std::string& snapshot_out, int repeat);

}  // namespace quorvel::bench
