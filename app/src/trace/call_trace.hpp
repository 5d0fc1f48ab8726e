// Timestamps of the steps of a start and of the hops a page's call and its events make through the program's threads, for finding where a slow start or round trip waits: written only when QUORVEL_CALL_TRACE names a file.
#pragma once

#include <string_view>

namespace quorvel {

// Whether hops are being written (QUORVEL_CALL_TRACE named a file that could be opened). Read once;
// when off, a hop costs one test of a flag.
bool call_trace_on();

// Appends one line "<wall clock in microseconds> <thread id> <hop> <detail>" to the trace file.
// The wall clock lets the lines be matched with the page's own times (performance.timeOrigin +
// performance.now()). Any thread; never throws.
void trace_hop(std::string_view hop, std::string_view detail = {});

// The wall clock in microseconds as trace_hop writes it.
long long trace_now_us();

}  // namespace quorvel
