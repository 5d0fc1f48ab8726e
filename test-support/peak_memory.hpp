// How much memory a piece of work needs at its peak: the work runs in a forked child process, whose
// peak resident size is measured from where it stood when the work began.
#pragma once

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace tasks_core::test {

namespace peak_memory_detail {

// A "VmXXX:  1234 kB" line of /proc/self/status, in bytes.
inline std::size_t status_bytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
  }
  return 0;
}

}  // namespace peak_memory_detail

// The rise of the peak resident size while `work` ran in a child process, in bytes; none when the
// child could not be started or did not end normally. `work` returns false to report a failure.
inline std::optional<std::size_t> child_peak_memory(const std::function<bool()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::close(fds[0]);
    // Free heap pages the parent left behind go back to the system first: reused, they would
    // hide what the work needs.
    ::malloc_trim(0);
    {
      std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    }
    const std::size_t start = peak_memory_detail::status_bytes("VmRSS");
    const bool ok = work();
    const std::size_t peak = peak_memory_detail::status_bytes("VmHWM");
    const std::size_t rise = ok && peak >= start ? peak - start : static_cast<std::size_t>(-1);
    [[maybe_unused]] const auto written = ::write(fds[1], &rise, sizeof rise);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::size_t rise = static_cast<std::size_t>(-1);
  const bool got = ::read(fds[0], &rise, sizeof rise) == static_cast<ssize_t>(sizeof rise);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!got || !WIFEXITED(status) || rise == static_cast<std::size_t>(-1)) return std::nullopt;
  return rise;
}

// What a piece of work cost in a child process: its peak memory as child_peak_memory measures it,
// the processor time it took (user and system) and the text it answered.
struct ChildCost {
  std::size_t peak = 0;
  double cpu_seconds = 0;
  std::string answer;
};

// Runs `work` in a child process and measures it; none when the child failed. The answer is cut to
// its first 4000 bytes.
inline std::optional<ChildCost> child_cost(const std::function<std::string()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const auto peak = child_peak_memory([&] {
    const auto seconds = [] {
      rusage usage{};
      ::getrusage(RUSAGE_SELF, &usage);
      return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const double before = seconds();
    const std::string answer = work();
    char cpu[32];
    std::snprintf(cpu, sizeof cpu, "%.3f ", seconds() - before);
    const std::string result = cpu + answer.substr(0, 4000);  // fits the pipe: nobody reads it yet
    bool written = ::write(fds[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
    ::close(fds[1]);
    return written;
  });
  ::close(fds[1]);
  std::string result;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
    result.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fds[0]);
  const std::size_t space = result.find(' ');
  if (!peak || space == std::string::npos) return std::nullopt;
  return ChildCost{*peak, std::stod(result.substr(0, space)), result.substr(space + 1)};
}

}  // namespace tasks_core::test
