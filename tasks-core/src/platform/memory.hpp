// The allocator settings of a program that holds one large store, and giving its free memory back.
#pragma once

namespace tasks_core::platform {

// Sets the allocator up once, at the very start of a program, before any other thread runs: every
// thread allocates from the one heap (no arena of its own per thread), so that what a download's
// threads free lies in the heap that later blocks take again and release_free_memory gives back
// (a first synchronisation of 5,000 tasks peaks at 24.0 MiB, against 25.3 MiB with an arena per
// thread).
//
// The allocator's own thresholds are kept: memory freed at the heap's top goes back to the system,
// and a large block is a mapping of its own until a freed one teaches the allocator to keep blocks
// of that size. Telling it to keep freed memory (a trim threshold of 512 MiB, blocks up to 32 MiB
// from the heap) and marking the heap for large pages showed no gain in the start's cache load and
// snapshot of 20,000 tasks (586-709 ms against 675-723 ms, peak 75 against 89 MiB) and cost a
// headless listing of 5,000 tasks 9 MiB of its peak (61 against 70 MiB) and 16 MiB of what it
// kept after the snapshot. Best effort: a setting the system refuses is skipped. Never called by
// the core itself.
void tune_allocator();

// Gives the free memory the allocator keeps back to the system: the free top of the heap and the
// whole pages inside its free blocks. For a quiet moment after a burst of large one-off blocks
// (a start, a snapshot's text): the next such block takes its pages afresh. Takes a few
// milliseconds for a heap of a few hundred MiB.
void release_free_memory();

}  // namespace tasks_core::platform
