// The real program on a private display with a window manager: the main window shown when its page is ready, the hand-off between a second start and the running program (and the command's choice between handing over and becoming the full program), exits, and the remembered geometry.
#include <gtest/gtest.h>

#include <signal.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include <nlohmann/json.hpp>

#include "desktop_services.hpp"
#include "program_process.hpp"
#include "temp_folder.hpp"
#include "window_manager.hpp"

namespace quorvel::test {
namespace {

class ProgramWindow : public WithWindowManager {
 protected:
  // A failure shows what the program did.
  void TearDown() override {
    if (HasFailure()) std::cout << "the program's log:\n" << log_text(home_.log_dir());
    WithWindowManager::TearDown();
  }
  nlohmann::json window_state() const {
    std::ifstream in(home_.data_dir() / ".window-state.json");
    return nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
  }
};

TEST_F(ProgramWindow, TheMainWindowShowsWhenItsPageIsReadyCentredAndNoSmallerThanItsMinimum) {
  Program program(home_, {});
  std::optional<std::string> window;
  ASSERT_TRUE(eventually([&] { return (window = visible_window(program.pid())).has_value(); }));
  const auto shown = geometry_of(*window);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->width, 1120);
  EXPECT_EQ(shown->height, 740);
  EXPECT_NEAR(shown->x + shown->width / 2, 1920 / 2, 40);
  EXPECT_NEAR(shown->y + shown->height / 2, 1080 / 2, 40);

  ASSERT_TRUE(xdotool({"windowsize", *window, "300", "200"}));
  ASSERT_TRUE(eventually([&] {
    auto now = geometry_of(*window);
    return now && now->width >= 640 && now->height >= 420 && !(*now == *shown);
  }));
  EXPECT_EQ(second_start({"--quit"}), 0);
  EXPECT_EQ(program.wait(), 0);
}

// The files and folders under `folder` (itself included) whose permissions let anyone but the user in:
// "path mode" each. Symbolic links are left out.
std::vector<std::string> open_to_others(const std::filesystem::path& folder) {
  std::vector<std::string> open;
  const auto check = [&](const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) return;
    const unsigned mode = info.st_mode & 0777;
    const unsigned wanted = S_ISDIR(info.st_mode) ? 0700 : 0600;
    if ((mode & ~wanted) != 0) {
      std::ostringstream text;
      text << path.string() << " " << std::oct << mode;
      open.push_back(text.str());
    }
  };
  std::error_code error;
  if (!std::filesystem::exists(folder, error)) return open;
  check(folder);
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    check(it->path());
  }
  return open;
}

TEST_F(ProgramWindow, AFirstStartLogsNoGlibFaultAndWhatItWritesIsPrivateAtOnce) {
  // A start for the box makes both views at once, the second related to the first.
  Program program(home_, {"--quick-add"});
  const std::string main_ready = "the page of the main window is ready";
  ASSERT_TRUE(eventually([&] { return log_text(home_.log_dir()).find(main_ready) != std::string::npos; }));
  // While the first run goes on (the pages have kept their first screen and the web engine its
  // files), not only after the next start has tightened them.
  const std::filesystem::path home = home_.data_dir().parent_path().parent_path();
  for (const char* folder : {"data", "state", "cache"}) {
    EXPECT_EQ(open_to_others(home / folder / "app.quorvel.desktop"), std::vector<std::string>{}) << folder;
  }
  EXPECT_EQ(second_start({"--quit"}), 0);
  EXPECT_EQ(program.wait(), 0);

  // Every message of GLib and the libraries over it (GTK, WebKit) is logged under its target; none
  // may be a critical one or an error.
  std::istringstream log(log_text(home_.log_dir()));
  std::vector<std::string> faults;
  for (std::string line; std::getline(log, line);) {
    for (const char* target : {"[glib]", "[gtk]", "[webkit]", "[GLib", "[Gtk", "[Gdk", "[WebKit"}) {
      if (line.find("[error]") != std::string::npos && line.find(target) != std::string::npos) {
        faults.push_back(line);
        break;
      }
    }
  }
  EXPECT_EQ(faults, std::vector<std::string>{});
  // The start-up line names the session and the desktop, or says they are unknown.
  EXPECT_EQ(log_text(home_.log_dir()).find("session , desktop ,"), std::string::npos);
}

TEST_F(ProgramWindow, HiddenStartsStayHiddenAndSecondStartsHandTheirArgumentsOver) {
  Program program(home_, {"--hidden"});
  // Its log starts once it holds its place on the session bus.
  ASSERT_TRUE(eventually(
      [&] { return std::filesystem::exists(home_.log_dir()) && !std::filesystem::is_empty(home_.log_dir()); }));
  EXPECT_EQ(second_start({"--hidden"}), 0);
  EXPECT_FALSE(visible_window(program.pid()));

  // A second start whose log folder has gone does not make it again.
  std::filesystem::remove_all(home_.log_dir());
  EXPECT_EQ(second_start({"report.txt"}), 0);
  std::optional<std::string> window;
  ASSERT_TRUE(eventually([&] { return (window = visible_window(program.pid())).has_value(); }));
  EXPECT_FALSE(std::filesystem::exists(home_.log_dir()));
  EXPECT_TRUE(eventually([&] { return xdotool({"getactivewindow"}) == *window + "\n"; }));

  // Minimized, then brought back by a start without options.
  ASSERT_TRUE(xdotool({"windowminimize", *window}));
  ASSERT_TRUE(eventually([&] { return !visible_window(program.pid()); }));
  EXPECT_EQ(second_start({}), 0);
  ASSERT_TRUE(eventually([&] { return visible_window(program.pid()).has_value(); }));
  EXPECT_TRUE(eventually([&] { return xdotool({"getactivewindow"}) == *window + "\n"; }));

  EXPECT_EQ(second_start({"--quit", "--show"}), 0);
  EXPECT_EQ(program.wait(), 0);
}

TEST_F(ProgramWindow, AQuickAddStartOpensTheBoxAndLeavesTheMainWindowHidden) {
  Program program(home_, {"--quick-add"});
  ASSERT_TRUE(eventually([&] { return visible_window(program.pid(), "Quick add.*").has_value(); }));
  // The main window's page loads all the same, only after the box's has reported.
  const std::string box_ready = "the page of the quick-add window is ready";
  const std::string main_ready = "the page of the main window is ready";
  ASSERT_TRUE(eventually([&] { return log_text(home_.log_dir()).find(main_ready) != std::string::npos; }));
  const std::string log = log_text(home_.log_dir());
  EXPECT_LT(log.find(box_ready), log.find(main_ready));
  EXPECT_EQ(second_start({"--hidden"}), 0);
  EXPECT_FALSE(visible_window(program.pid()));
  EXPECT_EQ(second_start({"--quit"}), 0);
  EXPECT_EQ(program.wait(), 0);
}

TEST_F(ProgramWindow, TheCommandHandsItsStartToTheRunningProgramAndOtherwiseBecomesTheFullProgram) {
  // The command alone in a folder, beside a stand-in for the full program that notes its arguments
  // and ends with 7.
  tasks_core::TempFolder folder;
  const std::string command = (folder / "quorvel").string();
  std::filesystem::copy_file(QUORVEL_PROGRAM, command);
  const std::filesystem::path stand_in = folder / "quorvel-desktop";
  std::ofstream(stand_in) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >\"$0.arguments\"\nexit 7\n";
  std::filesystem::permissions(stand_in, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  // What the stand-in received; "none" when it did not run.
  const auto noted = [&] {
    std::ifstream in(folder / "quorvel-desktop.arguments");
    if (!in) return std::string("none");
    std::string text(std::istreambuf_iterator<char>(in), {});
    std::filesystem::remove(folder / "quorvel-desktop.arguments");
    return text;
  };
  struct Row {
    std::vector<std::string> arguments;
    std::vector<std::string> changes;
    std::string received;  // by the stand-in, which then ends the start with 7
  };
  const auto start = [&](const Row& row) {
    Program started(home_, row.arguments, row.changes, command);
    EXPECT_EQ(started.wait(), 7) << ::testing::PrintToString(row.arguments);
    EXPECT_EQ(noted(), row.received) << ::testing::PrintToString(row.arguments);
  };

  // Nothing runs, or there is no session bus, or help or version is asked for (with no bus to
  // reach): the process becomes the full program, with its arguments.
  const Row alone[] = {
      {{"--quick-add", "a b"}, {}, "--quick-add\na b\n"},
      {{"--hidden"}, {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"}, "--hidden\n"},
      {{"--sync", "-V"}, {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY"}, "--sync\n-V\n"},
  };
  for (const Row& row : alone) start(row);

  Program program(home_, {"--hidden"});
  ASSERT_TRUE(eventually(
      [&] { return std::filesystem::exists(home_.log_dir()) && !std::filesystem::is_empty(home_.log_dir()); }));
  // The running program gets the start's command line; the full program is not needed for it.
  {
    Program second(home_, {"--show"}, {}, command);
    EXPECT_EQ(second.wait(), 0);
    EXPECT_EQ(noted(), "none");
    EXPECT_TRUE(eventually([&] { return visible_window(program.pid()).has_value(); }));
  }
  // Help and version still print without the bus; a copy started by a restart waits for the name
  // in the full program.
  const Row beside[] = {
      {{"--help"}, {}, "--help\n"},
      {{}, {"QUORVEL_RESTARTED=1"}, "\n"},
  };
  for (const Row& row : beside) start(row);
  EXPECT_EQ(second_start({"--quit"}), 0);
  EXPECT_EQ(program.wait(), 0);
}

TEST_F(ProgramWindow, TheGeometryComesBackAfterARestartAndOntoTheScreen) {
  Geometry moved;
  {
    Program program(home_, {});
    std::optional<std::string> window;
    ASSERT_TRUE(eventually([&] { return (window = visible_window(program.pid())).has_value(); }));
    ASSERT_TRUE(xdotool({"windowsize", "--sync", *window, "900", "600"}));
    ASSERT_TRUE(xdotool({"windowmove", "--sync", *window, "150", "120"}));
    moved = geometry_of(*window).value_or(Geometry{});
    EXPECT_EQ(moved.width, 900);
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(), 0);
  }
  const nlohmann::json saved = window_state();
  ASSERT_TRUE(saved.contains("main")) << saved;
  EXPECT_EQ(saved["main"]["width"], 900);
  EXPECT_EQ(saved["main"]["height"], 600);
  EXPECT_EQ(saved["main"]["maximized"], false);
  EXPECT_FALSE(saved["main"].contains("visible"));
  {
    Program program(home_, {});
    std::optional<std::string> window;
    ASSERT_TRUE(eventually([&] { return (window = visible_window(program.pid())).has_value(); }));
    EXPECT_EQ(geometry_of(*window), moved);
    EXPECT_EQ(second_start({"--quit"}), 0);
    EXPECT_EQ(program.wait(), 0);
  }

  // A position beyond the screen comes back on it.
  nlohmann::json far = window_state();
  far["main"]["x"] = 5000;
  far["main"]["y"] = 4000;
  std::ofstream(home_.data_dir() / ".window-state.json") << far.dump();
  Program program(home_, {});
  std::optional<std::string> window;
  ASSERT_TRUE(eventually([&] { return (window = visible_window(program.pid())).has_value(); }));
  const auto placed = geometry_of(*window);
  ASSERT_TRUE(placed);
  // On the screen (the frame of the window manager may add a little at the edges).
  EXPECT_GE(placed->x, 0);
  EXPECT_GE(placed->y, 0);
  EXPECT_LE(placed->x + placed->width, 1920 + 40) << *placed;
  EXPECT_LE(placed->y + placed->height, 1080 + 40) << *placed;
}

TEST_F(ProgramWindow, AMaximizedWindowComesBackMaximizedAndKeepsItsNormalSize) {
  std::filesystem::create_directories(home_.data_dir());
  std::ofstream(home_.data_dir() / ".window-state.json")
      << R"({"main":{"width":900,"height":600,"x":150,"y":120,"maximized":true,"decorated":true,"fullscreen":false}})";
  Program program(home_, {});
  std::optional<std::string> window;
  ASSERT_TRUE(eventually([&] { return (window = visible_window(program.pid())).has_value(); }));
  EXPECT_TRUE(eventually([&] {
    const auto now = geometry_of(*window);
    return now && now->width > 1800 && now->height > 1000;
  }));
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait(), 0);
  const nlohmann::json saved = window_state()["main"];
  EXPECT_EQ(saved["maximized"], true);
  EXPECT_EQ(saved["width"], 900);
  EXPECT_EQ(saved["height"], 600);
}

TEST_F(ProgramWindow, WithoutASessionBusTheProgramStillRunsAndEndsWellOnSigterm) {
  Program program(home_, {}, {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"});
  ASSERT_TRUE(eventually([&] { return visible_window(program.pid()).has_value(); }));
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait(), 0);
  EXPECT_TRUE(window_state().contains("main"));
}

}  // namespace
}  // namespace quorvel::test
