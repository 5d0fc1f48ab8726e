/*
 * Tests the XDG autostart entry: how the program path is quoted into the Exec line, the entry's
 * text and location, and where the program path comes from. It also covers adding, detecting and
 * removing the entry through XdgAutostart on a FakeShell, and checks failure texts. When gio is
 * installed, it checks that the desktop launcher passes the path as one argument.
 */
#include "shell/platform/xdg_autostart.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/fake_shell.hpp"
#include "temp_folder.hpp"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Points XDG_CONFIG_HOME and HOME into a temporary folder and places the program path inside it.
// The members are built in declaration order, so home and fake exist before autostart takes the
// fake.
struct AutostartFixture {
  AutostartFixture() {
    fake->set_variable("XDG_CONFIG_HOME", (home / "config").string());
    fake->set_variable("HOME", home.path().string());
    fake->set_executable(home / "bin" / "quorvel");
  }
  std::filesystem::path entry() const { return home / "config" / "autostart" / "app.quorvel.desktop"; }

  tasks_core::TempFolder home;
  std::shared_ptr<FakeShell> fake = FakeShell::make();
  XdgAutostart autostart{fake, "--hidden"};
};

}  // namespace

TEST(XdgAutostartTest, ExecArgumentsAreQuotedAndEscaped) {
  // Each path is wrapped in double quotes. A quote, backquote, dollar or backslash gets an
  // escaping backslash, and that backslash is itself doubled; % is doubled; a newline becomes
  // backslash-n. For example, /a"b gives "/a\\"b".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/usr/bin/quorvel", R"("/usr/bin/quorvel")"},
      {"/opt/my apps/quorvel", R"("/opt/my apps/quorvel")"},
      {R"(/a"b)", R"("/a\\"b")"},
      {"/a`b$c", R"("/a\\`b\\$c")"},
      {R"(/a\b)", R"("/a\\\\b")"},
      {"/100%/q", R"("/100%%/q")"},
      {"/a\nb", R"("/a\nb")"},
  };
  for (const auto& [argument, quoted] : cases) EXPECT_EQ(exec_argument(argument), quoted) << argument;
}

TEST(XdgAutostartTest, AProgramPathWithAPercentSignStartsThroughTheShell) {
  // A plain path becomes the quoted path followed by the argument.
  EXPECT_EQ(exec_line("/opt/q", "--hidden"), R"("/opt/q" --hidden)");
  // With % in the path, the line runs /bin/sh -c and passes the path as $0 and the argument as $@,
  // so the path still arrives as a single argument.
  EXPECT_EQ(exec_line("/opt/100%/q", "--hidden"), R"(/bin/sh -c "exec \\"\\$0\\" \\"\\$@\\"" "/opt/100%%/q" --hidden)");
}

TEST(XdgAutostartTest, TheEntryNamesTheProgramAndTheArgument) {
  EXPECT_EQ(autostart_entry_text("/opt/my apps/quorvel", "--hidden"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Quorvel\n"
            "Comment=A fast task manager for Baikal (CalDAV) servers\n"
            "Exec=\"/opt/my apps/quorvel\" --hidden\n"
            "Icon=app.quorvel.desktop\n"
            "X-GNOME-Autostart-enabled=true\n");
}

TEST(XdgAutostartTest, TheEntryLiesInTheConfigurationFolder) {
  auto fake = FakeShell::make();
  fake->set_variable("HOME", "/home/u");
  EXPECT_EQ(autostart_entry_path(*fake), std::filesystem::path("/home/u/.config/autostart/app.quorvel.desktop"));
  fake->set_variable("XDG_CONFIG_HOME", "relative");  // not absolute: ignored
  EXPECT_EQ(autostart_entry_path(*fake), std::filesystem::path("/home/u/.config/autostart/app.quorvel.desktop"));
  fake->set_variable("XDG_CONFIG_HOME", "/cfg");
  EXPECT_EQ(autostart_entry_path(*fake), std::filesystem::path("/cfg/autostart/app.quorvel.desktop"));
  fake->set_variable("XDG_CONFIG_HOME", std::nullopt);
  fake->set_variable("HOME", std::nullopt);
  EXPECT_EQ(autostart_entry_path(*fake), std::nullopt);

  fake->set_executable("/usr/bin/quorvel");
  EXPECT_EQ(autostart_program(*fake), std::filesystem::path("/usr/bin/quorvel"));
  fake->set_variable("APPIMAGE", "/home/u/Quorvel.AppImage");
  EXPECT_EQ(autostart_program(*fake), std::filesystem::path("/home/u/Quorvel.AppImage"));
}

TEST(XdgAutostartTest, AddExistsAndRemove) {
  AutostartFixture t;
  // value_or(true) makes an error fail this check instead of passing as false.
  EXPECT_EQ(t.autostart.exists().value_or(true), false);
  ASSERT_TRUE(t.autostart.add().ok());
  EXPECT_EQ(tasks_core::read_file_text(t.entry()), autostart_entry_text(t.home / "bin" / "quorvel", "--hidden"));
  EXPECT_EQ(t.autostart.exists().value_or(false), true);

  // An entry the user switched off does not count.
  { std::ofstream(t.entry(), std::ios::app) << "Hidden=true\n"; }
  EXPECT_EQ(t.autostart.exists().value_or(true), false);

  ASSERT_TRUE(t.autostart.remove().ok());
  EXPECT_FALSE(std::filesystem::exists(t.entry()));
  // Removing an entry that does not exist succeeds.
  EXPECT_TRUE(t.autostart.remove().ok());  // absent counts as removed
}

TEST(XdgAutostartTest, FailuresCarryTheFileSystemsText) {
  AutostartFixture t;
  std::filesystem::create_directories(t.home / "config");
  { std::ofstream(t.home / "config" / "autostart") << "a file"; }
  auto added = t.autostart.add();
  ASSERT_FALSE(added.ok());
  EXPECT_FALSE(added.error().text.empty());

  // With neither variable set, there is no folder for the entry, so both add and exists fail.
  t.fake->set_variable("XDG_CONFIG_HOME", std::nullopt);
  t.fake->set_variable("HOME", std::nullopt);
  EXPECT_FALSE(t.autostart.add().ok());
  EXPECT_FALSE(t.autostart.exists().ok());
}

// The desktop's own launcher reads the entry back: the program's path arrives as one argument,
// followed by --hidden, whatever characters it holds.
TEST(XdgAutostartTest, GioLaunchesTheProgramPathAsOneArgument) {
  // gio is needed to launch the entry the way a desktop would, so the test is skipped without it.
  if (std::system("command -v gio >/dev/null 2>&1") != 0) GTEST_SKIP() << "gio is not installed";
  // The names contain a space, a quote, a dollar, a percent sequence, a backslash and a backquote,
  // each of which the Exec quoting must carry through.
  const std::vector<std::string> names = {"quorvel", "my quorvel", "a\"b", "c$HOME", "d%u e", "f\\g`h"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    AutostartFixture t;
    const std::filesystem::path folder = t.home / ("dir " + name);
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / name;
    const std::filesystem::path out = t.home / "argv.txt";
    {
      std::ofstream script(program);
      // The script prints $0 and each argument on its own line into a temporary file, then renames
      // it. The polling below therefore never reads a half-written file.
      script << "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out.string()
             << ".tmp' && mv '" << out.string() << ".tmp' '" << out.string() << "'\n";
    }
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    t.fake->set_executable(program);
    ASSERT_TRUE(t.autostart.add().ok());

    const std::string command =
        "cd '" + t.home.path().string() + "' && gio launch '" + t.entry().string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Polls for up to 500 times 10 ms, about five seconds, since the launcher may return before
    // the program has run.
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Exactly two lines are expected: the full program path, then --hidden.
    EXPECT_EQ(tasks_core::read_file_text(out), program.string() + "\n--hidden\n");
  }
}
