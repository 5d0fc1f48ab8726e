// The settings commands through quorvel-headless, with its temporary data and configuration folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "command_driver.hpp"
#include "headless_fixture.hpp"
#include "shell/platform/xdg_autostart.hpp"
#include "temp_folder.hpp"

namespace quorvel::test {
namespace {

namespace fs = std::filesystem;

// Builds the exact get_settings answer text for default settings, in which only launchAtLogin and
// platform.tray vary; answers are compared with this string, so key order and spelling must match
// the program's output exactly.
std::string defaults_view(bool launch_at_login, bool tray) {
  return std::string(
             R"({"closeToTray":true,"reminders":true,"defaultReminder":0,"quickAddShortcut":"Super+Alt+N","trayHintShown":false,"launchAtLogin":)") +
         (launch_at_login ? "true" : "false") +
         R"(,"shortcutError":null,"nativeNotifications":true,"platform":{"os":"linux","installKind":"linux","wayland":false,"tray":)" +
         (tray ? "true" : "false") + R"(,"notificationActions":true,"autostartError":null}})";
}

TEST(HeadlessSettingsTest, GetSettingsOnDefaultsAnswersTheExactView) {
  // Runs once with a working tray and once with the tray switched off by --fail=tray; only the
  // view's platform.tray flag follows the switch.
  for (const bool tray : {true, false}) {
    Headless headless;
    headless.start(tray ? std::vector<std::string>{} : std::vector<std::string>{"--fail=tray"});
    CommandDriver driver(headless);
    // The first call on a fresh program is answered with id 1.
    EXPECT_EQ(driver.call("get_settings"), ok_line(1, defaults_view(false, tray)));
  }
}

TEST(HeadlessSettingsTest, LaunchAtLoginWritesAndRemovesTheAutostartEntry) {
  Headless headless;
  headless.start({});
  CommandDriver driver(headless);
  // The test expects the autostart entry in the temporary home's config/autostart folder.
  const fs::path entry = headless.home() / "config" / "autostart" / "app.quorvel.desktop";

  // `others` receives the lines printed during the call besides its answer; the first enabling
  // prints exactly one launch-at-login-add action.
  std::vector<std::string> others;
  EXPECT_EQ(driver.call("update_settings", R"({"patch":{"launchAtLogin":true}})", "main", &others),
            ok_line(1, defaults_view(true, true)));
  EXPECT_EQ(others, std::vector<std::string>{R"({"action":"launch-at-login-add"})"});
  // The file must match the entry built for the canonical program path with "--hidden", the
  // argument main.cpp gives XdgAutostart.
  EXPECT_EQ(tasks_core::read_file_text(entry),
            autostart_entry_text(fs::canonical(QUORVEL_HEADLESS_PROGRAM), "--hidden"));

  others.clear();
  // Enabling again when already enabled prints no launch-at-login line, so the entry is not added
  // a second time.
  EXPECT_EQ(driver.call("update_settings", R"({"patch":{"launchAtLogin":true}})", "main", &others),
            ok_line(2, defaults_view(true, true)));
  EXPECT_TRUE(others.empty());

  // Disabling deletes the entry file.
  EXPECT_EQ(driver.call("update_settings", R"({"patch":{"launchAtLogin":false}})"),
            ok_line(3, defaults_view(false, true)));
  EXPECT_FALSE(fs::exists(entry));
}

// A regular file placed where the autostart folder should be makes writing the entry fail.
TEST(HeadlessSettingsTest, AnUnwritableAutostartFolderFailsTheChangeButKeepsTheRest) {
  Headless headless;
  fs::create_directories(headless.home() / "config");
  std::ofstream(headless.home() / "config" / "autostart") << "a file";
  headless.start({});
  CommandDriver driver(headless);
  // One patch carries a change that can succeed and one that cannot.
  const std::string answer = driver.call("update_settings", R"({"patch":{"closeToTray":false,"launchAtLogin":true}})");
  const nlohmann::json line = nlohmann::json::parse(answer);
  ASSERT_TRUE(line.contains("error")) << answer;
  // rfind(prefix, 0) == 0 checks that the error text starts with the prefix.
  EXPECT_EQ(line["error"].get<std::string>().rfind("Couldn't change the start-up setting: ", 0), 0u) << answer;
  // settings.json still records closeToTray false, so the rest of the patch was saved despite the
  // error.
  EXPECT_NE(tasks_core::read_file_text(headless.data_dir() / "settings.json").find(R"("closeToTray": false)"),
            std::string::npos);
}

}  // namespace
}  // namespace quorvel::test
