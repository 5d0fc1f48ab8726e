// The fixture of the program's tests: a window manager (openbox) on the private display for the whole test, a temporary home, and second starts.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "program_process.hpp"

namespace quorvel::test {

// A window manager keeps the minimum size, moves, focuses and closes windows as a desktop does.
class WithWindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_pid_ = ::fork();
    if (manager_pid_ == 0) {
      ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_GT(manager_pid_, 0);
    // openbox names its check window on the root window once it manages the screen.
    ASSERT_TRUE(eventually(
        [] { return std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0; }));
  }
  void TearDown() override {
    if (manager_pid_ > 0) {
      ::kill(manager_pid_, SIGTERM);
      int status = 0;
      ::waitpid(manager_pid_, &status, 0);
    }
  }

  // Starts a second program and answers its exit code.
  int second_start(const std::vector<std::string>& arguments, const std::vector<std::string>& changes = {}) {
    Program second(home_, arguments, changes);
    auto code = second.wait();
    EXPECT_TRUE(code.has_value()) << "the second start did not end";
    return code.value_or(-1);
  }

  ProgramHome home_;
  pid_t manager_pid_ = -1;
};

}  // namespace quorvel::test
