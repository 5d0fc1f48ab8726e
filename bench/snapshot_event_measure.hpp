// The native half of the snapshot event: the store written as JSON text and handed to the main thread as the window's bridge does.
#pragma once

#include <string>

namespace quorvel::bench {

// Opens the cache file at `cache_path`, writes its snapshot JSON to `snapshot_out` and the chunks
// the window's bridge cuts it into beside it (NAME-chunks.json for NAME.json: a JSON array of the
// member's key, the head and each array's text; the page's half of the measurement delivers
// them), then, `repeat` times, writes the snapshot again
// (snapshot_event.json_ms) and hands it from a worker thread to the main thread's GLib loop, where
// it becomes the string arguments of the page's deliver calls (snapshot_event.handoff_ms). Prints
// the medians and snapshot_event.mib; answers the exit code.
int measure_snapshot_event(const std::string& cache_path, const std::string& snapshot_out, int repeat);

}  // namespace quorvel::bench
