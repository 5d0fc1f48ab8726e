// The launch flags' outcomes, each as a first launch and as a second start handed to a running program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless_fixture.hpp"

namespace quorvel::test {
namespace {

using Actions = std::vector<std::string>;

// What a row's outcome is made of: window actions, exit requests and synchronisations started.
Actions outcome(const std::vector<nlohmann::json>& lines) {
  Actions out;
  for (const std::string& action : summarize(lines)) {
    if (action.rfind("shortcut", 0) == 0 || action == "tray" || action == "notifier-identity") continue;
    if (action.rfind("event ", 0) == 0 && action != "event sync-status -> all") continue;
    out.push_back(action);
  }
  return out;
}

bool is_sync_status(const nlohmann::json& line) { return line.contains("event") && line["event"] == "sync-status"; }

const Actions kShowMain{"unminimize main", "show main", "focus main"};
const Actions kOpenBox{"create quick-add", "position quick-add"};
const Actions kSync{"event sync-status -> all"};
const Actions kExit{"exit 0"};

Actions join(Actions a, const Actions& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Row {
  std::vector<std::string> options;
  Actions first_launch;
  Actions second_start;
};

const Row kRows[] = {
    {{}, {}, kShowMain},
    {{"--hidden"}, {}, {}},
    {{"--show"}, kShowMain, kShowMain},
    {{"--hidden", "--show"}, kShowMain, kShowMain},
    {{"--sync"}, kSync, kSync},
    {{"--hidden", "--sync"}, kSync, kSync},
    {{"--quick-add"}, kOpenBox, kOpenBox},
    {{"--quick-add", "--show"}, join(kShowMain, kOpenBox), join(kShowMain, kOpenBox)},
    {{"--quit", "--show", "--sync"}, kExit, kExit},
};

bool has(const std::vector<std::string>& options, const std::string& option) {
  for (const std::string& o : options) {
    if (o == option) return true;
  }
  return false;
}

// The lines still to come: a synchronisation's status first (it runs on the runtime), then the
// rest until the program ends, by itself after "--quit", else when stopped.
void read_rest(Headless& headless, const Row& row, std::vector<nlohmann::json>& lines, int* code) {
  bool synced = false;
  for (const auto& line : lines) synced = synced || is_sync_status(line);
  if (has(row.options, "--sync") && !has(row.options, "--quit") && !synced) {
    const auto status = headless.read_until(is_sync_status);
    lines.insert(lines.end(), status.begin(), status.end());
  }
  const auto tail = has(row.options, "--quit") ? headless.finish(code) : headless.stop(code);
  lines.insert(lines.end(), tail.begin(), tail.end());
}

TEST(HeadlessLaunchTest, FirstLaunch) {
  for (const Row& row : kRows) {
    Headless headless;
    std::vector<nlohmann::json> lines = headless.start(row.options);
    int code = -1;
    read_rest(headless, row, lines, &code);
    EXPECT_EQ(outcome(lines), row.first_launch) << ::testing::PrintToString(row.options);
    EXPECT_EQ(code, 0) << ::testing::PrintToString(row.options);
  }
}

TEST(HeadlessLaunchTest, SecondStart) {
  for (const Row& row : kRows) {
    Headless headless;
    ASSERT_EQ(outcome(headless.start({})), Actions{});
    std::vector<std::string> arguments{"/usr/bin/quorvel"};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    std::vector<nlohmann::json> lines = headless.second_start(arguments);
    int code = -1;
    read_rest(headless, row, lines, &code);
    EXPECT_EQ(outcome(lines), row.second_start) << ::testing::PrintToString(row.options);
    EXPECT_EQ(code, 0) << ::testing::PrintToString(row.options);
  }
}

// A help or version argument handed over only brings the main window forward; the flags before it
// are dropped. An argument that means nothing counts as no option.
TEST(HeadlessLaunchTest, HandOffOfHelpOrAStrangerShowsTheMainWindowOnly) {
  const std::vector<std::string> handed[] = {
      {"quorvel", "--sync", "--quit", "-h"},
      {"quorvel", "--hidden", "--version"},
      {"quorvel", "report.txt"},
      {"quorvel"},
  };
  for (const auto& arguments : handed) {
    Headless headless;
    headless.start({});
    std::vector<nlohmann::json> lines = headless.second_start(arguments);
    int code = -1;
    const auto tail = headless.stop(&code);
    lines.insert(lines.end(), tail.begin(), tail.end());
    EXPECT_EQ(outcome(lines), kShowMain) << ::testing::PrintToString(arguments);
    EXPECT_EQ(code, 0);
  }
}

}  // namespace
}  // namespace quorvel::test
