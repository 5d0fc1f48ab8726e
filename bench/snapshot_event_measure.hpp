// The native half of the snapshot event: the store written as JSON text and handed to the main thread as the window's bridge does.
#pragma once

#include <string>

namespace quorvel::bench {

// Opens the cache file at `cache_path`, writes its snapshot JSON to `snapshot_out` and, beside it,
// what the page's half of the measurement delivers (NAME-chunks.json for NAME.json: a JSON array
// of the snapshot's text), then, `repeat` times, writes the snapshot again
// (snapshot_event.json_ms) and hands it from a worker thread to the main thread's GLib loop, where
// it becomes the string arguments of the page's deliver call (snapshot_event.handoff_ms). Then,
// `repeat` times, edits one task and writes the changes the pages are told instead
// (changes_event.json_ms, changes_event.kib). Prints the medians and snapshot_event.mib; answers
// the exit code.
int measure_snapshot_event(const std::string& cache_path, const std::string& snapshot_out, int repeat);

}  // namespace quorvel::bench
