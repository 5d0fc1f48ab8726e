#include "process_stats.hpp"

#include <time.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace quorvel::bench {

double peak_rss_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // the value is in kB
  }
  return 0;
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
  std::fflush(stdout);
}

}  // namespace quorvel::bench
