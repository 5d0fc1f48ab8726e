/*
 * Tests the logger: default levels per target and overrides, LogCapture recording the formatted
 * lines that pass the level check, capture from many threads, file output with rollover and
 * private permissions, caps on line length, and refusal to follow a link at the log's name.
 * LevelReset restores the default levels when its scope ends, so one test's overrides do not leak
 * into the next.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "base/log.hpp"

using namespace tasks_core;

namespace {

struct LevelReset {
  ~LevelReset() { reset_log_levels(); }
};

// Builds a per-process path under the temporary folder and removes anything left there, without
// creating the folder.
std::filesystem::path fresh_dir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("quorvel-log-test-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  return dir;
}

}  // namespace

TEST(LogTest, DefaultLevelsPerTarget) {
  LevelReset reset;
  struct Case {
    std::string target;
    LogLevel level;
  };
  // A target takes the level of its nearest "::" parent: "dbus" and its children default to Warn,
  // every other target to Info.
  const Case cases[] = {
      {"tasks_core::store", LogLevel::Info},
      {"tasks_core::dav", LogLevel::Info},
      {"quorvel_lib", LogLevel::Info},
      {"quorvel_lib::notify", LogLevel::Info},
      {"dbus", LogLevel::Warn},
      {"dbus::connection", LogLevel::Warn},
      {"tracing", LogLevel::Warn},
      {"tracing_extra", LogLevel::Info},  // a path boundary is "::", not any prefix
  };
  for (const auto& c : cases) {
    EXPECT_EQ(log_level(c.target), c.level) << c.target;
    // Debug is off for every target by default.
    EXPECT_FALSE(log_enabled(c.target, LogLevel::Debug)) << c.target;
  }
}

TEST(LogTest, CaptureSeesFormattedLinesAtTheirLevel) {
  LevelReset reset;
  LogCapture capture;
  log_warn(log_target::alarms, "could not write {}: {}", "/data/reminders.json", "Permission denied");
  log_info(log_target::store, "{}", "{braces stay}");
  log_debug(log_target::dav, "request failed: {}", "hidden");
  log_info(log_target::message_bus, "connection chatter");
  log_error(log_target::message_bus, "connection lost");

  // The debug line and the Info line to the bus target, which defaults to Warn, are dropped; "{}"
  // inside an argument is written as it is, not formatted again.
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                 "[warn][tasks_core::alarms] could not write /data/reminders.json: Permission denied",
                                 "[info][tasks_core::store] {braces stay}",
                                 "[error][dbus] connection lost",
                             }));
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].level, LogLevel::Warn);
  EXPECT_EQ(records[0].target, "tasks_core::alarms");
  EXPECT_FALSE(capture.contains("hidden"));

  capture.clear();
  EXPECT_TRUE(capture.records().empty());
}

TEST(LogTest, DebugOnlyWhereEnabled) {
  LevelReset reset;
  LogCapture capture;
  log_debug(log_target::dav, "before");  // creates the target's logger at Info
  set_log_level(log_target::dav, LogLevel::Debug);
  log_debug(log_target::dav, "request failed: {}", "Couldn't connect to server");
  // Raising a target to Debug also enables its "::" children, but not a sibling such as sync.
  log_debug("tasks_core::dav::auth", "child path");
  log_debug(log_target::sync, "other target");
  // Raising dbus to Error silences a warning sent to its child.
  set_log_level("dbus", LogLevel::Error);
  log_warn("dbus::connection", "quieter now");
  // After the reset the dav debug line is dropped again.
  reset_log_levels();
  log_debug(log_target::dav, "after reset");

  EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                 "[debug][tasks_core::dav] request failed: Couldn't connect to server",
                                 "[debug][tasks_core::dav::auth] child path",
                             }));
}

TEST(LogTest, CapturesFromManyThreads) {
  LogCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) log_info(t % 2 ? log_target::sync : log_target::store, "thread {} line {}", t, i);
    });
  }
  for (auto& thread : threads) thread.join();
  // Eight threads of 200 lines each; no line may be lost.
  EXPECT_EQ(capture.records().size(), 1600u);
  // A test can check that a secret never reached any line.
  EXPECT_FALSE(capture.contains("hunter2"));
}

TEST(LogTest, FileRollsOverAtTwoMillionBytes) {
  const auto dir = fresh_dir("roll") / "logs";
  // With a permissive umask, the private modes checked below can only come from the log code
  // itself.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(init_file_logging(dir).ok());
  const std::string filler(999, 'x');
  // 2100 lines of about 1000 bytes each pass the size limit, so the file must roll over.
  for (int i = 0; i < 2100; ++i) log_info(log_target::app, "{} {}", i, filler);
  close_file_logging();
  ::umask(mask);
  // Logged after close, so it must not reach the file.
  log_info(log_target::app, "after close");

  const auto current = dir / "Quorvel.log";
  const auto rolled = dir / "Quorvel.1.log";
  ASSERT_TRUE(std::filesystem::exists(current));
  ASSERT_TRUE(std::filesystem::exists(rolled));
  // The folders made for the log and both files, the one opened at the rotation too, are private.
  for (const auto& [path, mode] : {std::pair{dir.parent_path(), 0700u}, std::pair{dir, 0700u},
                                   std::pair{current, 0600u}, std::pair{rolled, 0600u}}) {
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
    EXPECT_EQ(info.st_mode & 07777, mode) << path;
  }
  EXPECT_LE(std::filesystem::file_size(current), kLogFileMaxBytes);
  EXPECT_LE(std::filesystem::file_size(rolled), kLogFileMaxBytes);
  // The rolled file was filled to within 2000 bytes of the limit, about two lines.
  EXPECT_GT(std::filesystem::file_size(rolled), kLogFileMaxBytes - 2000);

  std::ifstream in(current);
  std::string first;
  std::getline(in, first);
  // In the file, the target comes before the level, the reverse of captured lines.
  EXPECT_NE(first.find("[quorvel_lib][info] "), std::string::npos) << first;
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all.find("after close"), std::string::npos);
  std::filesystem::remove_all(dir.parent_path());
}

TEST(LogTest, FileLoggingReportsAnUnusableFolder) {
  const auto dir = fresh_dir("blocked");
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "file") << "x";
  // A regular file inside the path makes the folder impossible to create, which is reported as an
  // Internal error.
  Status status = init_file_logging(dir / "file" / "logs");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, CoreError::Kind::Internal);
  EXPECT_NE(status.error().text.find("could not open the log file in "), std::string::npos);
  std::filesystem::remove_all(dir);
}

// A value of any length (read from a file or a server) costs a line its first bytes only, cut
// where a character starts, and the line says how much was left out.
TEST(LogTest, EachLineHoldsAtMostItsShareOfAMessage) {
  LogCapture capture;
  const std::string huge(10 * 1024 * 1024, 'x');
  // Seven 'a's short of the limit, followed by four two-byte "é"s, so the limit falls inside the
  // fourth "é".
  const std::string accented = std::string(kLogLineMaxBytes - 7, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
  struct Case {
    std::function<void()> log;
    std::string start;  // the message's first bytes as written
    std::size_t left_out;
  };
  // The first case counts the whole formatted message, 1 + 10485760 + 15 bytes, and of these the
  // first kLogLineMaxBytes are kept.
  const std::vector<Case> cases = {
      {[&] { log_warn(log_target::settings, "`{}` does not read", huge); }, "`" + huge.substr(0, kLogLineMaxBytes - 1),
       huge.size() + 1 + 15 - kLogLineMaxBytes},
      {[&] { log_message(log_target::store, LogLevel::Error, huge); }, huge.substr(0, kLogLineMaxBytes),
       huge.size() - kLogLineMaxBytes},
      // The cut falls inside the last "é": the line ends before it.
      {[&] { log_message(log_target::store, LogLevel::Error, accented); }, accented.substr(0, kLogLineMaxBytes - 1),
       accented.size() - (kLogLineMaxBytes - 1)},
      {[&] { log_info(log_target::app, "short {}", 1); }, "short 1", 0},
  };
  for (const Case& c : cases) {
    capture.clear();
    c.log();
    const std::vector<LogRecord> records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    const std::string& message = records[0].message;
    // A message under the limit carries no suffix.
    if (c.left_out == 0) {
      EXPECT_EQ(message, c.start);
      continue;
    }
    // Compared as a truth, not as texts: a failure would print megabytes.
    EXPECT_TRUE(message == c.start + "\u2026 (" + std::to_string(c.left_out) + " more bytes left out)")
        << message.size() << " bytes, ending " << message.substr(message.size() > 64 ? message.size() - 64 : 0);
  }
}

// The log is the program's own file: a link, a FIFO or a device put at its name is never followed,
// waited on or written to; the file is made anew in its place, and what a link pointed to is left
// as it was.
TEST(LogTest, TheLogFileNeverFollowsALinkAtItsName) {
  const auto dir = fresh_dir("link");
  std::filesystem::create_directories(dir / "logs");
  const auto target = dir / "target.txt";
  std::ofstream(target) << "keep";
  const auto log = dir / "logs" / "Quorvel.log";
  // Each shape is placed at the log's name before init; afterwards the name must be a regular file
  // that holds the new line.
  const std::vector<std::pair<std::string, std::function<void()>>> shapes = {
      {"a link to a file", [&] { std::filesystem::create_symlink(target, log); }},
      {"a link to /dev/null", [&] { std::filesystem::create_symlink("/dev/null", log); }},
      {"a dangling link", [&] { std::filesystem::create_symlink(dir / "nowhere", log); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }},
  };
  for (const auto& [name, make] : shapes) {
    SCOPED_TRACE(name);
    // Removes the previous round's file so that make() can create its shape.
    std::filesystem::remove(log);
    make();
    ASSERT_TRUE(init_file_logging(dir / "logs").ok());
    log_warn(log_target::app, "after {}", name);
    close_file_logging();
    // symlink_status does not follow links, so a link left in place would fail this check.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(log)));
    std::ifstream in(log);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("after " + name), std::string::npos) << all;
    std::ifstream kept(target);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "keep");
    // The dangling link's target must never be created.
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
  }
  std::filesystem::remove_all(dir);
}
