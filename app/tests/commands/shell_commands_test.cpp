/*
 * Tests the shell-facing commands on CommandFixture: quitting, opening links, detecting update
 * support, suspending and resuming the quick-add shortcut, and the window calls. Each test
 * compares the reply with exact ok/error pairs and checks the ordered list of actions the fake
 * shell records, along with the stored shortcut error where relevant.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_fixture.hpp"
#include "settings/settings.hpp"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Commands with nothing to return answer ok with the JSON text "null".
const CommandReply kNull{true, "null"};

CommandReply error(const std::string& text) { return {false, text}; }

// Settings with no quick-add shortcut, so resuming has nothing to register.
tasks_core::Settings without_shortcut() {
  tasks_core::Settings settings;
  settings.quick_add_shortcut = std::nullopt;
  return settings;
}

}  // namespace

TEST(ShellCommandsTest, QuitAppAsksForExitCodeZeroAndAnswersNull) {
  CommandFixture t;
  EXPECT_EQ(t.call("quit_app"), kNull);
  EXPECT_EQ(t.fake->actions(), std::vector<std::string>{"exit 0"});
}

// Links are trimmed and serialised before they reach the opener. The uppercase link arrives with a
// lowercase scheme and host and a trailing slash. Refused links produce no action, and the
// opener's own failure text becomes the error answer unchanged.
TEST(ShellCommandsTest, OpenLinkHandsTheOpenerTheSerialisedLinkOnly) {
  CommandFixture t;
  EXPECT_EQ(t.call("open_link", R"({"url":"  https://example.com/a  "})"), kNull);
  EXPECT_EQ(t.call("open_link", R"({"url":"HTTPS://EXAMPLE.COM"})"), kNull);
  EXPECT_EQ(t.call("open_link", R"({"url":"mailto:a@b.c"})"), kNull);
  EXPECT_EQ(t.call("open_link", R"({"url":"ftp://x/"})"), error("Only web and e-mail links can be opened"));
  EXPECT_EQ(t.call("open_link", R"({"url":"hello"})"), error("That isn't a valid link"));
  EXPECT_EQ(t.fake->actions(), (std::vector<std::string>{"link.open https://example.com/a",
                                                         "link.open https://example.com/", "link.open mailto:a@b.c"}));

  t.fake->fail("link.open", "no application is registered as handling this file");
  EXPECT_EQ(t.call("open_link", R"({"url":"http://example.com/"})"),
            error("no application is registered as handling this file"));
}

// Going by the steps: an empty ProgramFiles value does not count. ProgramW6432 naming the program
// folder's parent turns support on. An uninstall.exe entry beside the program also turns it on,
// and it is found here even as a folder. No known executable turns support off.
TEST(ShellCommandsTest, UpdatesSupportedLooksBesideTheProgramAndAtItsFolder) {
  CommandFixture t;
  const std::filesystem::path folder = t.home / "program";
  std::filesystem::create_directories(folder);
  t.fake->set_executable(folder / "quorvel");
  EXPECT_EQ(t.call("updates_supported"), (CommandReply{true, "false"}));
  t.fake->set_variable("ProgramFiles", "");
  EXPECT_EQ(t.call("updates_supported"), (CommandReply{true, "false"}));
  t.fake->set_variable("ProgramW6432", t.home.path().string());
  EXPECT_EQ(t.call("updates_supported"), (CommandReply{true, "true"}));
  t.fake->set_variable("ProgramW6432", std::nullopt);
  std::filesystem::create_directory(folder / "uninstall.exe");
  EXPECT_EQ(t.call("updates_supported"), (CommandReply{true, "true"}));
  t.fake->set_executable(std::nullopt);
  EXPECT_EQ(t.call("updates_supported"), (CommandReply{true, "false"}));
}

// Suspending only releases shortcuts. A failing release still answers null and leaves the stored
// error in place.
TEST(ShellCommandsTest, SuspendingReleasesEveryShortcutAndKeepsTheStoredError) {
  CommandFixture t;
  *t.state().shortcut_error.lock() = "Super+Alt+N is taken";
  t.fake->fail("shortcut.unregister-all");  // a failure to release is ignored
  EXPECT_EQ(t.call("suspend_shortcut", R"({"suspend":true})"), kNull);
  EXPECT_EQ(t.fake->actions(), std::vector<std::string>{"shortcut.unregister-all"});
  EXPECT_EQ(t.state().shortcut_error.copy(), "Super+Alt+N is taken");
}

// Resuming always releases first. With no configured shortcut, the stored error is cleared. A
// refused registration stores the user-facing sentence instead of the platform's "BadAccess", and
// a later successful resume clears it.
TEST(ShellCommandsTest, ResumingRegistersTheConfiguredShortcutAndStoresItsOutcome) {
  {
    CommandFixture t(without_shortcut());
    *t.state().shortcut_error.lock() = "old error";
    EXPECT_EQ(t.call("suspend_shortcut", R"({"suspend":false})"), kNull);
    EXPECT_EQ(t.fake->actions(), std::vector<std::string>{"shortcut.unregister-all"});
    EXPECT_EQ(t.state().shortcut_error.copy(), std::nullopt);
  }
  {
    CommandFixture t;
    t.fake->fail("shortcut.register", "BadAccess");
    EXPECT_EQ(t.call("suspend_shortcut", R"({"suspend":false})"), kNull);
    EXPECT_EQ(t.fake->actions(),
              (std::vector<std::string>{"shortcut.unregister-all", "shortcut.register Super+Alt+N"}));
    EXPECT_EQ(t.state().shortcut_error.copy(),
              "Super+Alt+N is already used by the desktop or another app. Pick a different shortcut.");
    t.fake->succeed("shortcut.register");
    EXPECT_EQ(t.call("suspend_shortcut", R"({"suspend":false})"), kNull);
    EXPECT_EQ(t.state().shortcut_error.copy(), std::nullopt);
  }
}

// window_ready acts on the calling window, here "main", by unminimising, showing and focusing it
// in that order.
TEST(ShellCommandsTest, TheWindowsCallsReachTheQuickAddBoxAndTheCallingWindow) {
  CommandFixture t;
  t.fake->add_window("quick-add", {true, true, false});
  EXPECT_EQ(t.call("hide_quick_add"), kNull);
  EXPECT_EQ(t.fake->actions(), std::vector<std::string>{"hide quick-add"});
  EXPECT_EQ(t.call("window_ready", "{}", "main"), kNull);
  EXPECT_EQ(t.fake->actions(),
            (std::vector<std::string>{"hide quick-add", "unminimize main", "show main", "focus main"}));
}
