// Figures of the benchmark process itself: peak and current memory, wall time, and one figure line.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

namespace quorvel::bench {

// The peak resident set size of this process so far, in MiB (VmHWM); 0 when it cannot be read.
double peak_rss_mib();

// The resident set size of this process now, in bytes (VmRSS); 0 when it cannot be read.
std::size_t current_rss_bytes();

// The bytes the allocator has handed out and not had back (small blocks and mapped ones).
std::size_t heap_in_use_bytes();

// Seconds of wall time since `start`.
double seconds_since(std::chrono::steady_clock::time_point start);

// CPU time this process has used so far, in seconds (user and system).
double cpu_seconds();

// Prints one "key<TAB>value" line on standard output: the form the benchmark script collects.
void print_figure(std::string_view key, double value);

}  // namespace quorvel::bench
