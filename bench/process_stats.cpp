/*
 * Reads figures about the process itself from /proc/self/status, glibc's mallinfo2 and the process
 * CPU clock, and prints each figure as one flushed, tab-separated line.
 */
#include "process_stats.hpp"

#include <malloc.h>
#include <time.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace quorvel::bench {

namespace {

// The value of one "Name:   123 kB" line of /proc/self/status, in kB; 0 when missing.
double status_kib(std::string_view name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The name must be followed by a colon, so "VmRSS" never matches a longer name that merely
    // starts with it; stod skips the spaces and stops before "kB".
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == ':') {
      return std::stod(line.substr(name.size() + 1));
    }
  }
  return 0;
}

}  // namespace

double peak_rss_mib() { return status_kib("VmHWM") / 1024.0; }

std::size_t current_rss_bytes() { return static_cast<std::size_t>(status_kib("VmRSS") * 1024.0); }

std::size_t heap_in_use_bytes() {
  const struct mallinfo2 info = mallinfo2();
  // Sums the bytes in use in small blocks and the bytes in mmapped blocks.
  return info.uordblks + info.hblkhd;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double cpu_seconds() {
  timespec now{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0) return 0;
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void print_figure(std::string_view key, double value) {
  std::printf("%.*s\t%.6g\n", static_cast<int>(key.size()), key.data(), value);
  // Flushing after each line means every figure reaches the collecting script at once, even if a
  // later step fails.
  std::fflush(stdout);
}

}  // namespace quorvel::bench
