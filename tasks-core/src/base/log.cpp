// Logging facade over spdlog: target registry, level rules, destinations and the test capture.
#include "base/log.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <shared_mutex>

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "platform/files.hpp"

namespace tasks_core {

namespace {

// Date, time, logger name (the target), level, then the message. Only the stdout and file sinks
// get this pattern; a capture records the raw payload.
constexpr const char* kPattern = "[%Y-%m-%d][%H:%M:%S][%n][%l] %v";
constexpr std::string_view kPlatformTargets[] = {log_target::message_bus, log_target::tracing};

spdlog::level::level_enum to_spdlog(LogLevel level) {
  switch (level) {
    case LogLevel::Trace:
      return spdlog::level::trace;
    case LogLevel::Debug:
      return spdlog::level::debug;
    case LogLevel::Info:
      return spdlog::level::info;
    case LogLevel::Warn:
      return spdlog::level::warn;
    case LogLevel::Error:
      return spdlog::level::err;
    case LogLevel::Off:
      // Off and any other value map to spdlog's off level.
      break;
  }
  return spdlog::level::off;
}

LogLevel from_spdlog(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace:
      return LogLevel::Trace;
    case spdlog::level::debug:
      return LogLevel::Debug;
    case spdlog::level::info:
      return LogLevel::Info;
    case spdlog::level::warn:
      return LogLevel::Warn;
    case spdlog::level::err:
    // Critical has no level of its own here and reads as Error.
    case spdlog::level::critical:
      return LogLevel::Error;
    default:
      return LogLevel::Off;
  }
}

// The target itself, then each enclosing module path ("a::b::c", "a::b", "a").
template <class F>
bool walk_paths(std::string_view target, F visit) {
  // Visits "a::b::c", then "a::b", then "a", and stops at the first visit that returns true.
  for (;;) {
    if (visit(target)) return true;
    const std::size_t cut = target.rfind("::");
    if (cut == std::string_view::npos) return false;
    target = target.substr(0, cut);
  }
}

struct Registry {
  std::shared_mutex mutex;  // guards loggers, levels and the stdout/file sink slots
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
  std::map<std::string, LogLevel, std::less<>> levels;
  // Every logger writes to this single distributing sink, so adding or removing a destination here
  // affects all loggers at once.
  std::shared_ptr<spdlog::sinks::dist_sink_mt> sinks = std::make_shared<spdlog::sinks::dist_sink_mt>();
  std::shared_ptr<spdlog::sinks::sink> stdout_sink;
  std::shared_ptr<spdlog::sinks::sink> file_sink;

  // Caller holds the mutex.
  LogLevel resolve(std::string_view target) const {
    // An explicit level on the nearest path wins. With "tasks_core" at Debug and "tasks_core::dav"
    // at Error, "tasks_core::dav::auth" resolves to Error and "tasks_core::store" to Debug.
    LogLevel found = LogLevel::Info;
    if (walk_paths(target, [&](std::string_view path) {
          auto it = levels.find(path);
          if (it == levels.end()) return false;
          found = it->second;
          return true;
        })) {
      return found;
    }
    const bool platform = walk_paths(target, [](std::string_view path) {
      for (std::string_view name : kPlatformTargets) {
        if (path == name) return true;
      }
      return false;
    });
    // With no explicit level, "dbus" or "dbus::x" resolves to Warn and any other target to Info.
    return platform ? LogLevel::Warn : LogLevel::Info;
  }

  void refresh_levels() {
    // Each spdlog logger keeps its own copy of the level, so every created logger is resolved
    // again after each change.
    for (auto& [name, logger] : loggers) logger->set_level(to_spdlog(resolve(name)));
  }

  void replace_sink(std::shared_ptr<spdlog::sinks::sink>& slot, std::shared_ptr<spdlog::sinks::sink> sink) {
    // The old sink leaves before the new one joins, so a slot never feeds two destinations at
    // once.
    if (slot) sinks->remove_sink(slot);
    slot = std::move(sink);
    if (slot) sinks->add_sink(slot);
  }
};

// Lives for the whole process (also during static destruction, when late lines may still come).
Registry& registry() {
  static Registry* instance = new Registry();
  return *instance;
}

std::shared_ptr<spdlog::logger> logger_for(std::string_view target) {
  Registry& r = registry();
  {
    // Fast path under a shared lock. The lookup is repeated under the exclusive lock because
    // another thread may have created the logger between the two locks.
    std::shared_lock lock(r.mutex);
    auto it = r.loggers.find(target);
    if (it != r.loggers.end()) return it->second;
  }
  std::unique_lock lock(r.mutex);
  auto it = r.loggers.find(target);
  if (it != r.loggers.end()) return it->second;
  auto logger = std::make_shared<spdlog::logger>(std::string(target), r.sinks);
  logger->set_level(to_spdlog(r.resolve(target)));
  // Flushes after every line, whatever its level.
  logger->flush_on(spdlog::level::trace);
  r.loggers.emplace(std::string(target), logger);
  return logger;
}

// The log file, Quorvel.log in its folder, opened through platform::AppendFile (so never through a
// link or a FIFO put at its name) and rolled over to Quorvel.1.log before a line would take it
// past kLogFileMaxBytes.
class LogFileSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit LogFileSink(const std::filesystem::path& dir)
      : current_(dir / kLogFileName), rolled_(dir / (std::filesystem::path(kLogFileName).stem().string() + ".1.log")) {}

  Status open() {
    Result<platform::AppendFile> file = platform::AppendFile::open(current_);
    if (!file.ok()) return std::move(file).error();
    file_ = std::move(file).value();
    return {};
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    const std::string_view bytes(line.data(), line.size());
    // A file at 1,999,900 bytes facing a 200-byte line rolls first. An empty file takes any line,
    // so a single line longer than the limit is still written.
    if (file_.is_open() && file_.size() > 0 && file_.size() + bytes.size() > kLogFileMaxBytes) roll();
    // If reopening after a roll failed, the file stays closed and lines are dropped without error.
    if (file_.is_open()) (void)file_.append(bytes);
  }
  void flush_() override {}

 private:
  // The older file gives way to the current one, and a new current file starts. Where the current
  // one cannot be renamed, it is removed, so that the log never outgrows its two files.
  void roll() {
    file_.close();
    std::error_code ec;
    // The rename replaces an older rolled file of the same name.
    std::filesystem::rename(current_, rolled_, ec);
    if (ec) std::filesystem::remove(current_, ec);
    (void)open();
  }

  std::filesystem::path current_;
  std::filesystem::path rolled_;
  platform::AppendFile file_;
};

// The line as written: at most kLogLineMaxBytes of the message (cut where a character starts),
// followed by how much was left out. `full_size` is the message's whole length.
std::string capped_line(std::string_view message, std::size_t full_size) {
  // Returned whole only when both the full length and the kept part fit the limit.
  if (full_size <= kLogLineMaxBytes && message.size() <= kLogLineMaxBytes) return std::string(message);
  std::size_t cut = std::min(message.size(), kLogLineMaxBytes);
  while (cut > 0 && cut < message.size() && (static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80) --cut;
  // The larger of the two sizes is used, so a full_size smaller than the message still yields a
  // correct count.
  return fmt::format("{}… ({} more bytes left out)", message.substr(0, cut), std::max(full_size, message.size()) - cut);
}

}  // namespace

void log_capped(std::string_view target, LogLevel level, std::string_view message, std::size_t full_size) {
  // Checked before building the line, so a disabled level costs no formatting.
  if (!log_enabled(target, level)) return;
  try {
    const std::string line = capped_line(message, full_size);
    // Any exception from building or writing the line is swallowed here.
    logger_for(target)->log(to_spdlog(level), spdlog::string_view_t(line.data(), line.size()));
  } catch (...) {
    // Logging never fails its caller.
  }
}

class LogCapture::Sink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<LogRecord> records() {
    std::lock_guard lock(mutex_);
    return records_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    // spdlog's base_sink holds mutex_ while it calls sink_it_, so this push is serialized with
    // records() and clear().
    records_.push_back(LogRecord{from_spdlog(msg.level), std::string(msg.logger_name.data(), msg.logger_name.size()),
                                 std::string(msg.payload.data(), msg.payload.size())});
  }
  void flush_() override {}

 private:
  std::vector<LogRecord> records_;
};

std::string_view log_level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Trace:
      return "trace";
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warn:
      return "warn";
    case LogLevel::Error:
      return "error";
    case LogLevel::Off:
      break;
  }
  return "off";
}

LogLevel log_level(std::string_view target) {
  Registry& r = registry();
  std::shared_lock lock(r.mutex);
  auto it = r.loggers.find(target);
  // A created logger already carries its resolved level; otherwise the level is resolved without
  // creating a logger.
  if (it != r.loggers.end()) return from_spdlog(it->second->level());
  return r.resolve(target);
}

bool log_enabled(std::string_view target, LogLevel level) {
  if (level == LogLevel::Off) return false;
  // Levels compare by their numbers: a Debug line (1) under a target at Info (2) is not written. A
  // target at Off (5) blocks every level.
  return static_cast<int>(level) >= static_cast<int>(log_level(target));
}

void set_log_level(std::string_view target, LogLevel level) {
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  // Stored for the exact target string only; resolve() applies it to the paths below.
  r.levels[std::string(target)] = level;
  r.refresh_levels();
}

void reset_log_levels() {
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  r.levels.clear();
  r.refresh_levels();
}

void log_message(std::string_view target, LogLevel level, std::string_view message) {
  log_capped(target, level, message, message.size());
}

void set_stdout_logging(bool on) {
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  // Nothing happens when the state already matches, so turning stdout on twice never adds a second
  // sink.
  if (on == static_cast<bool>(r.stdout_sink)) return;
  std::shared_ptr<spdlog::sinks::sink> sink;
  if (on) {
    sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
    sink->set_pattern(kPattern);
  }
  r.replace_sink(r.stdout_sink, std::move(sink));
}

Status init_file_logging(const std::filesystem::path& dir) {
  std::shared_ptr<spdlog::sinks::sink> sink;
  try {
    if (Status made = platform::create_private_folders(dir); !made.ok()) {
      return CoreError::internal(fmt::format("could not open the log file in {}: {}", dir.string(), made.error().text));
    }
    // The log names tasks and lists: each file it opens (the first, and the next one at each
    // rotation) is the user's alone (platform::AppendFile).
    auto file = std::make_shared<LogFileSink>(dir);
    if (Status opened = file->open(); !opened.ok()) {
      return CoreError::internal(
          fmt::format("could not open the log file in {}: {}", dir.string(), opened.error().text));
    }
    sink = std::move(file);
    sink->set_pattern(kPattern);
  } catch (const std::exception& e) {
    return CoreError::internal(fmt::format("could not open the log file in {}: {}", dir.string(), e.what()));
  }
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  // Any earlier log file sink is detached in the same step.
  r.replace_sink(r.file_sink, std::move(sink));
  return {};
}

void close_file_logging() {
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  r.replace_sink(r.file_sink, nullptr);
}

// Attached straight to the distributing sink, so it receives every line that passes its logger's
// level, and it changes no levels.
LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) { registry().sinks->add_sink(sink_); }

LogCapture::~LogCapture() { registry().sinks->remove_sink(sink_); }

std::vector<LogRecord> LogCapture::records() const { return sink_->records(); }

std::vector<std::string> LogCapture::lines() const {
  std::vector<std::string> out;
  for (const LogRecord& record : sink_->records()) {
    // A warning from "tasks_core::alarms" reads "[warn][tasks_core::alarms] could not write ...".
    out.push_back(fmt::format("[{}][{}] {}", log_level_name(record.level), record.target, record.message));
  }
  return out;
}

bool LogCapture::contains(std::string_view text) const {
  for (const std::string& line : lines()) {
    // The whole formatted line is searched, so "[warn]" matches the level as well as the message.
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

void LogCapture::clear() { sink_->clear(); }

}  // namespace tasks_core
