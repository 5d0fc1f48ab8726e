#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "base/log.hpp"

using namespace tasks_core;

namespace {

struct LevelReset {
  ~LevelReset() { reset_log_levels(); }
};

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
  log_debug("tasks_core::dav::auth", "child path");
  log_debug(log_target::sync, "other target");
  set_log_level("dbus", LogLevel::Error);
  log_warn("dbus::connection", "quieter now");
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
  EXPECT_EQ(capture.records().size(), 1600u);
  // A test can check that a secret never reached any line.
  EXPECT_FALSE(capture.contains("hunter2"));
}

TEST(LogTest, FileRollsOverAtTwoMillionBytes) {
  const auto dir = fresh_dir("roll") / "logs";
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(init_file_logging(dir).ok());
  const std::string filler(999, 'x');
  for (int i = 0; i < 2100; ++i) log_info(log_target::app, "{} {}", i, filler);
  close_file_logging();
  ::umask(mask);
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
  EXPECT_GT(std::filesystem::file_size(rolled), kLogFileMaxBytes - 2000);

  std::ifstream in(current);
  std::string first;
  std::getline(in, first);
  EXPECT_NE(first.find("[quorvel_lib][info] "), std::string::npos) << first;
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all.find("after close"), std::string::npos);
  std::filesystem::remove_all(dir.parent_path());
}

TEST(LogTest, FileLoggingReportsAnUnusableFolder) {
  const auto dir = fresh_dir("blocked");
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "file") << "x";
  Status status = init_file_logging(dir / "file" / "logs");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, CoreError::Kind::Internal);
  EXPECT_NE(status.error().text.find("could not open the log file in "), std::string::npos);
  std::filesystem::remove_all(dir);
}
