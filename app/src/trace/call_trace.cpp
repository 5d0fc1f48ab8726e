#include "trace/call_trace.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include <unistd.h>

namespace quorvel {
namespace {

struct TraceFile {
  std::FILE* file = nullptr;
  std::mutex mutex;

  TraceFile() {
    const char* path = std::getenv("QUORVEL_CALL_TRACE");
    if (path != nullptr && *path != '\0') file = std::fopen(path, "a");
  }
};

TraceFile& trace_file() {
  static TraceFile* trace = new TraceFile();  // kept to the end of the process: threads may still write
  return *trace;
}

}  // namespace

bool call_trace_on() {
  static const bool on = trace_file().file != nullptr;
  return on;
}

long long trace_now_us() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

void trace_hop(std::string_view hop, std::string_view detail) {
  if (!call_trace_on()) return;
  const long long at = trace_now_us();
  TraceFile& trace = trace_file();
  std::lock_guard lock(trace.mutex);
  std::fprintf(trace.file, "%lld %d %.*s %.*s\n", at, static_cast<int>(gettid()), static_cast<int>(hop.size()),
               hop.data(), static_cast<int>(detail.size()), detail.data());
  std::fflush(trace.file);
}

}  // namespace quorvel
