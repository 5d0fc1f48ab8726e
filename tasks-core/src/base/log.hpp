// Logging facade over spdlog: a named logger per target, per-target levels, a rolling log file and an in-memory capture for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/result.hpp"

namespace tasks_core {

enum class LogLevel : std::uint8_t { Trace = 0, Debug = 1, Info = 2, Warn = 3, Error = 4, Off = 5 };

// Targets are module paths; a target also covers the paths below it ("tasks_core::dav" covers
// "tasks_core::dav::auth").
namespace log_target {
inline constexpr std::string_view store = "tasks_core::store";
inline constexpr std::string_view settings = "tasks_core::settings";
inline constexpr std::string_view alarms = "tasks_core::alarms";
inline constexpr std::string_view sync = "tasks_core::sync";
inline constexpr std::string_view dav = "tasks_core::dav";
inline constexpr std::string_view app = "quorvel_lib";
// Platform components whose chatter is held back to warnings: the message bus and the tracing
// bridge. They are the desktop shell's: it hands GLib's log messages (its D-Bus traffic under
// message_bus, the rest under tracing) to this facade. Until the shell does, nothing logs to them.
// The HTTP client needs none: the transport is our own and logs under tasks_core::dav.
inline constexpr std::string_view message_bus = "dbus";
inline constexpr std::string_view tracing = "tracing";
}  // namespace log_target

// The level in force for a target: the level set for it or for its nearest enclosing path with
// set_log_level, else Warn for the platform targets above (and the paths below them), else Info.
LogLevel log_level(std::string_view target);
bool log_enabled(std::string_view target, LogLevel level);
// Sets the level of a target and the paths below it, e.g. Debug for "tasks_core::dav".
void set_log_level(std::string_view target, LogLevel level);
// Forgets every level set with set_log_level.
void reset_log_levels();

// The most bytes of one message a line holds: a longer one (a value read from a file or a server)
// is cut there, and the line says how many bytes were left out.
inline constexpr std::size_t kLogLineMaxBytes = 4096;

// Writes one line (already formatted) when the target's level allows it. Never throws.
void log_message(std::string_view target, LogLevel level, std::string_view message);
// The same for a message of which only the start was kept: `full_size` is its whole length.
void log_capped(std::string_view target, LogLevel level, std::string_view message, std::size_t full_size);

// fmt-style calls: log_warn(log_target::alarms, "could not write {}: {}", path, error).
// Arguments are formatted only when the line will be written, and no further than a line holds.
template <class... Args>
void log_at(LogLevel level, std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  if (!log_enabled(target, level)) return;
  try {
    std::string line;
    const auto written =
        fmt::format_to_n(std::back_inserter(line), kLogLineMaxBytes + 1, format, std::forward<Args>(args)...);
    log_capped(target, level, line, written.size);
  } catch (...) {
    // A line that cannot be formatted is dropped; logging never fails its caller.
  }
}
template <class... Args>
void log_debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  log_at(LogLevel::Debug, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void log_info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  log_at(LogLevel::Info, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void log_warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  log_at(LogLevel::Warn, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void log_error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  log_at(LogLevel::Error, target, format, std::forward<Args>(args)...);
}

// Destinations. Nothing is written anywhere until the program adds one.
// Writes every line to standard output as well (on) or not (off).
void set_stdout_logging(bool on);
// The log file "Quorvel.log" in `dir` (created when missing), rolled over when it would pass
// kLogFileMaxBytes (one older file, "Quorvel.1.log", is kept). A link, a FIFO or a device at the
// file's name is never followed or written to: it is removed and a file made in its place
// (platform::AppendFile). Replaces an earlier log file.
inline constexpr std::size_t kLogFileMaxBytes = 2'000'000;
inline constexpr std::string_view kLogFileName = "Quorvel.log";
Status init_file_logging(const std::filesystem::path& dir);
// Closes the log file, if any.
void close_file_logging();

// One written line as a capture sees it.
struct LogRecord {
  LogLevel level;
  std::string target;
  std::string message;
};

// Collects every written line while it exists (tests). Thread-safe; several may exist at once.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogRecord> records() const;
  // Each record as "[level][target] message", level in lower case ("warn").
  std::vector<std::string> lines() const;
  // True when some line contains the text (target and message both searched).
  bool contains(std::string_view text) const;
  void clear();

  class Sink;

 private:
  std::shared_ptr<Sink> sink_;
};

std::string_view log_level_name(LogLevel level);

}  // namespace tasks_core
