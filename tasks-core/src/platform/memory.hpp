// The allocator settings of a program that holds one large store: memory kept once taken, and large pages for its heap.
#pragma once

#include <cstddef>

namespace tasks_core::platform {

// Sets the allocator up once, at the very start of a program, before any other thread runs:
// - memory the program frees stays with it (up to 512 MiB free at the heap's top), so that a
//   store read, written and sent again and again does not take its pages from the system afresh
//   each time (every first touch of a fresh page is a fault, and the faults of a large store weigh
//   more than the work on it);
// - blocks up to 32 MiB (a snapshot's text) come from that memory too, not from a mapping of
//   their own made and unmade at each call;
// - every thread allocates from the one heap (no arena of its own per thread): what a thread frees
//   then lies in the heap that release_free_memory gives back, where free memory at the top of a
//   thread's own arena would stay with the process;
// - the heap is extended by `heap_bytes` at once and that range is marked for the kernel's large
//   (2 MiB) pages where it offers them on request: a store filling it takes one fault per 2 MiB
//   instead of one per 4 KiB. Address space only: nothing is resident until it is used.
// Best effort: a setting the system refuses is skipped. Never called by the core itself.
void tune_allocator(std::size_t heap_bytes = std::size_t{256} << 20);

// Gives the free memory the allocator keeps back to the system: the free top of the heap and the
// whole pages inside its free blocks. For a quiet moment after a burst of large one-off blocks
// (a start, a snapshot's text): the next such block takes its pages afresh. Takes a few
// milliseconds for a heap of a few hundred MiB.
void release_free_memory();

}  // namespace tasks_core::platform
