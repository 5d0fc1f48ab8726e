// Gives the memory a large one-off transfer freed back to the system once the program is quiet again.
#pragma once

#include <cstddef>

namespace quorvel {

// Texts at least this long (a snapshot's) leave enough freed memory behind to be worth giving back.
inline constexpr std::size_t kLargeTransferBytes = std::size_t{1} << 20;

// Main thread only. Arms, or moves on when armed already, a one-shot timer of the main loop that
// hands the allocator's free memory back to the system a second after the last large transfer:
// a burst of them (a start, a run of snapshots) is followed by one release, after its end.
void release_memory_soon();

}  // namespace quorvel
