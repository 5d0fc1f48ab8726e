// The built program's help and version output: exact bytes, exit code 0, no display, no session bus, and no folder created.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "temp_folder.hpp"

namespace quorvel {
namespace {

// The exact bytes expected on standard output whenever help wins; a changed space or option line
// in the program's usage text fails every help row.
const std::string kUsage =
    "Usage: quorvel [OPTION]\n"
    "\n"
    "  --hidden       start in the background (used when starting at login)\n"
    "  --quick-add    open the quick add box (bind this to a keyboard shortcut)\n"
    "  --show         show the main window\n"
    "  --sync         sync now\n"
    "  --quit         quit the running Quorvel\n"
    "  -V, --version  print the version and exit\n"
    "  -h, --help     print this help and exit\n";
const std::string kVersion = "Quorvel 1.0.0\n";

struct Row {
  std::vector<std::string> arguments;
  std::string output;
};

TEST(ProgramCommandLineTest, HelpAndVersionPrintExactlyAndTouchNothing) {
  // Each row pairs arguments with their expected output: whichever of help and version comes first
  // wins, e.g. {"-h", "-V"} prints usage and {"-V", "-h"} the version, and other options beside it
  // (--sync, --quit) change nothing.
  const Row rows[] = {
      {{"--help"}, kUsage}, {{"-h", "-V"}, kUsage},   {{"--sync", "--help"}, kUsage},
      {{"-V"}, kVersion},   {{"-V", "-h"}, kVersion}, {{"--version", "--quit"}, kVersion},
  };
  for (const Row& row : rows) {
    // A new empty home for each row, so the is_empty check can catch any file or folder the
    // program makes under HOME or the XDG folders pointed into it.
    tasks_core::TempFolder home;
    // No DISPLAY, no WAYLAND_DISPLAY, no DBUS_SESSION_BUS_ADDRESS: nothing to reach.
    test::ChildProcess program(
        QUORVEL_PROGRAM, row.arguments,
        {"HOME=" + home.path().string(), "XDG_DATA_HOME=" + (home / "data").string(),
         "XDG_STATE_HOME=" + (home / "state").string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
         "XDG_RUNTIME_DIR=" + (home / "run").string()});
    // The arguments go with each failure so the row at fault can be told apart.
    EXPECT_EQ(program.read_all(), row.output) << ::testing::PrintToString(row.arguments);
    EXPECT_EQ(program.wait(), 0) << ::testing::PrintToString(row.arguments);
    EXPECT_TRUE(std::filesystem::is_empty(home.path())) << ::testing::PrintToString(row.arguments);
  }
}

}  // namespace
}  // namespace quorvel
