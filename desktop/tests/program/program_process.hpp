// The built program as a process on the test's private display: started with its own folders, watched through its X windows, ended by a signal or by itself.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "temp_folder.hpp"

namespace quorvel::test {

// A program's XDG folders (data, state, config, cache) under one temporary home.
class ProgramHome {
 public:
  ProgramHome();
  // The environment of a start: the test's own (display, session bus) with these folders, and the
  // changes given ("NAME=value" sets, "NAME" alone removes).
  std::vector<std::string> environment(const std::vector<std::string>& changes = {}) const;
  std::filesystem::path data_dir() const { return home_ / "data" / "app.quorvel.desktop"; }
  std::filesystem::path log_dir() const { return home_ / "state" / "app.quorvel.desktop" / "logs"; }

 private:
  tasks_core::TempFolder home_;
};

class Program {
 public:
  // Starts `executable` (the built program unless another is named).
  Program(const ProgramHome& home, const std::vector<std::string>& arguments,
          const std::vector<std::string>& environment_changes = {}, const std::string& executable = QUORVEL_PROGRAM);
  ~Program();  // a program still running is killed
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  void signal(int number) const;
  // The exit code (128 + signal when a signal ended it); none when it is still running after
  // `patience`.
  std::optional<int> wait(std::chrono::seconds patience = std::chrono::seconds(60));

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

// Runs xdotool and answers its output; none when it fails.
std::optional<std::string> xdotool(const std::vector<std::string>& arguments);

// The visible window of the process titled exactly `title`; none when there is none.
std::optional<std::string> visible_window(pid_t pid, const std::string& title = "Quorvel");
// Waits until `check` holds; false after two minutes (a guard against a hang, not a timed check).
bool eventually(const std::function<bool()>& check);

struct Geometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Geometry&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Geometry& geometry);
// The window's position and size as the X server reports them.
std::optional<Geometry> geometry_of(const std::string& window);

}  // namespace quorvel::test
