// The real program's pages losing their web process: loaded again twice, then given up for a page of the shell's own, whose Restart, Quit, Esc and Ctrl+Q work, and which a second start starts again.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "desktop_services.hpp"
#include "program_process.hpp"
#include "window_manager.hpp"

namespace quorvel::test {
namespace {

// The web processes among the descendants of `pid`.
std::vector<pid_t> web_processes_of(pid_t pid) {
  std::vector<pid_t> found;
  std::vector<pid_t> parents{pid};
  while (!parents.empty()) {
    const pid_t parent = parents.back();
    parents.pop_back();
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::string text;
      try {
        std::ifstream stat(entry.path() / "stat");
        text.assign(std::istreambuf_iterator<char>(stat), {});
      } catch (const std::ios_base::failure&) {
        continue;  // the process ended while its file was read (the stream throws on ESRCH)
      }
      const auto close = text.rfind(')');
      if (close == std::string::npos) continue;
      int ppid = 0;
      char state = 0;
      if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) != 2 || ppid != parent) continue;
      const pid_t child = std::stoi(name);
      parents.push_back(child);
      if (text.find("(WebKitWebProces") != std::string::npos) found.push_back(child);
    }
  }
  return found;
}

class PageCrashes : public WithWindowManager {
 protected:
  void TearDown() override {
    if (HasFailure()) std::cout << "the program's log:\n" << log_text(home_.log_dir());
    WithWindowManager::TearDown();
  }
  std::size_t count(const std::string& text) const {
    const std::string log = log_text(home_.log_dir());
    std::size_t n = 0;
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++n;
    return n;
  }
  // Ends the program's web process three times, each time once the main window's page is back:
  // the third end gives it up. (The box's page may have been made after the first end, and be
  // given up a round later.)
  void crash_until_given_up(const Program& program) {
    const std::string main_given_up = "the web process of the main window crashed again";
    const std::size_t given_up = count(main_given_up);
    for (int round = 0; round < 3; ++round) {
      const std::size_t ready = count("the page of the main window is ready");
      const std::vector<pid_t> web = web_processes_of(program.pid());
      ASSERT_FALSE(web.empty()) << "round " << round;
      for (pid_t child : web) ::kill(child, SIGKILL);
      if (round < 2) {
        ASSERT_TRUE(eventually([&] { return count("the page of the main window is ready") > ready; })) << round;
      }
    }
    ASSERT_TRUE(eventually([&] { return count(main_given_up) > given_up; }));
  }
  // Gives the window the focus and types the key into it.
  static void key_into(const std::string& window, const std::string& key) {
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", window}));
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", key}));
  }
};

TEST_F(PageCrashes, AGivenUpPageRestartsByItsButtonOrASecondStartClosesWithEscAndQuitsWithCtrlQ) {
  Program program(home_, {});
  std::optional<std::string> window;
  ASSERT_TRUE(eventually([&] { return (window = visible_window(program.pid())).has_value(); }));

  // Restart has the focus: Return presses it, and the pages come back.
  crash_until_given_up(program);
  std::size_t ready = count("the page of the main window is ready");
  key_into(*window, "Return");
  ASSERT_TRUE(eventually([&] { return count("the page of the main window is ready") > ready; }));
  EXPECT_EQ(count("the page of the main window is started again"), 1u);

  // Esc closes the window as its close button does (it hides); a second start brings it back with
  // its page started again, not given up.
  crash_until_given_up(program);
  key_into(*window, "Escape");
  ASSERT_TRUE(eventually([&] { return !visible_window(program.pid()); }));
  ready = count("the page of the main window is ready");
  EXPECT_EQ(second_start({}), 0);
  ASSERT_TRUE(eventually([&] { return visible_window(program.pid()).has_value(); }));
  ASSERT_TRUE(eventually([&] { return count("the page of the main window is ready") > ready; }));

  // Ctrl+Q ends the program as its Quit does.
  crash_until_given_up(program);
  key_into(*window, "ctrl+q");
  EXPECT_EQ(program.wait(), 0);
}

}  // namespace
}  // namespace quorvel::test
