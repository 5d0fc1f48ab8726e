// How much memory a piece of work needs at its peak: the work runs in a forked child process, whose
// peak resident size is measured from where it stood when the work began.
#pragma once

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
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

}  // namespace tasks_core::test
