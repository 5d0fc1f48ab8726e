#include "process_stats.hpp"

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

void print_figure(std::string_view key, double value) {
  std::printf("%.*s\t%.6g\n", static_cast<int>(key.size()), key.data(), value);
  std::fflush(stdout);
}

}  // namespace quorvel::bench
