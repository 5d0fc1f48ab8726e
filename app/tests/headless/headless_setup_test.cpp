// The setup step as the headless program runs it: the files of the data folder, the shortcut, the tray and their failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "headless_fixture.hpp"
#include "temp_folder.hpp"

namespace quorvel::test {
namespace {

using tasks_core::read_file_text;
using tasks_core::write_file_text;

// Collects the names of a folder's direct entries, without descending into subfolders.
std::set<std::string> files_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(HeadlessSetupTest, FirstStartRegistersTheShortcutShowsNothingAndWritesOnlyTheIcon) {
  Headless headless;
  const auto lines = headless.start({});
  // Start-up prints these four actions in this order: notifier identity, tray, clearing every
  // shortcut, then registering the default shortcut.
  EXPECT_EQ(summarize(lines), (std::vector<std::string>{"notifier-identity", "tray", "shortcut-unregister-all",
                                                        "shortcut-register Super+Alt+N"}));
  int code = -1;
  const auto rest = headless.stop(&code);
  EXPECT_EQ(code, 0);
  // No line after start-up begins with "show", so a first start leaves the main window hidden.
  for (const std::string& action : summarize(rest)) EXPECT_NE(action.rfind("show", 0), 0u) << action;

  // A first start writes only the icon; no settings.json is created.
  EXPECT_EQ(files_in(headless.data_dir()), (std::set<std::string>{"notification-icon.png"}));
  EXPECT_EQ(read_file_text(headless.data_dir() / "notification-icon.png"), read_file_text(QUORVEL_ICON_PNG));
  // The tray as the program builds it.
  const nlohmann::json tray = lines[1];
  // lines[1] is the tray action. Comparing parsed values ignores key order within objects, but the
  // menu array must keep its order.
  EXPECT_EQ(tray,
            nlohmann::json::parse(
                R"({"action":"tray","id":"main","tooltip":"Quorvel","menu":[{"id":"open","label":"Open Quorvel"},)"
                R"({"id":"quick-add","label":"New task\u2026"},{"id":"sync","label":"Sync now"},)"
                R"({"separator":true},{"id":"quit","label":"Quit Quorvel"}]})"));
}

// The kept-or-replaced rule looks only at byte length: an icon of the carried length is kept even
// if every byte differs, and an icon of 100 bytes is overwritten with the carried icon.
TEST(HeadlessSetupTest, AnIconOfTheCarriedLengthIsKeptAndAnyOtherReplaced) {
  const std::string carried = read_file_text(QUORVEL_ICON_PNG);
  const std::string same_length(carried.size(), 'x');
  const std::string other_length(100, 'y');
  for (const std::string& foreign : {same_length, other_length}) {
    Headless headless;
    std::filesystem::create_directories(headless.data_dir());
    write_file_text(headless.data_dir() / "notification-icon.png", foreign);
    headless.start({});
    int code = -1;
    headless.stop(&code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_file_text(headless.data_dir() / "notification-icon.png"),
              foreign.size() == carried.size() ? foreign : carried);
  }
}

// An explicit null shortcut still clears all shortcuts but registers none, so start-up ends with
// unregister-all.
TEST(HeadlessSetupTest, ANullShortcutRegistersNothing) {
  Headless headless;
  std::filesystem::create_directories(headless.data_dir());
  write_file_text(headless.data_dir() / "settings.json", R"({"quickAddShortcut": null})");
  EXPECT_EQ(summarize(headless.start({})),
            (std::vector<std::string>{"notifier-identity", "tray", "shortcut-unregister-all"}));
  int code = -1;
  headless.stop(&code);
}

// Each file names no shortcut. A wrong value costs only its own setting, so the null shortcut
// stands beside it; a file that cannot be read as settings at all gives every default (so
// Super+Alt+N is registered). Either way the file is left as it is.
TEST(HeadlessSetupTest, SettingsThatDoNotReadWholeStayUntouched) {
  // Each pair is the file text and the last start-up line expected for it. A closeToTray of the
  // wrong type keeps the null shortcut, while a duplicated "reminders" key and text after the
  // object both make the file unreadable, so the default shortcut is registered.
  const std::pair<std::string, std::string> files[] = {
      {R"({"quickAddShortcut": null, "closeToTray": "yes"})", "shortcut-unregister-all"},
      {R"({"quickAddShortcut": null, "reminders": true, "reminders": true})", "shortcut-register Super+Alt+N"},
      {"{\"quickAddShortcut\": null}\n trailing", "shortcut-register Super+Alt+N"},
  };
  for (const auto& [text, last] : files) {
    Headless headless;
    std::filesystem::create_directories(headless.data_dir());
    write_file_text(headless.data_dir() / "settings.json", text);
    const auto lines = summarize(headless.start({}));
    EXPECT_EQ(lines.back(), last) << text;
    int code = -1;
    headless.stop(&code);
    // The file is compared byte for byte, so it must not be rewritten even when defaults were
    // used.
    EXPECT_EQ(read_file_text(headless.data_dir() / "settings.json"), text);
  }
}

TEST(HeadlessSetupTest, AFailingTrayIsLoggedInTwoLinesAndStartUpGoesOn) {
  Headless headless;
  const auto lines = headless.start({"--fail=tray"});
  // The tray line carries an error, summarized as "tray failed", and start-up still goes on to the
  // shortcut.
  EXPECT_EQ(summarize(lines), (std::vector<std::string>{"notifier-identity", "tray failed", "shortcut-unregister-all",
                                                        "shortcut-register Super+Alt+N"}));
  int code = -1;
  headless.stop(&code);
  EXPECT_EQ(code, 0);
  const std::string log = read_file_text(headless.log_file());
  const auto error = log.find("[quorvel_lib][error] creating the tray icon failed: the tray service is switched off");
  const auto warning = log.find("[quorvel_lib][warning] no tray icon: AppIndicator library not found");
  ASSERT_NE(error, std::string::npos) << log;
  ASSERT_NE(warning, std::string::npos) << log;
  // The error must be logged before the warning.
  EXPECT_LT(error, warning);
}

TEST(HeadlessSetupTest, ARefusedShortcutIsLogged) {
  Headless headless;
  // The failed registration is the last start-up line, and the program still runs and stops
  // normally.
  EXPECT_EQ(summarize(headless.start({"--fail=shortcut"})).back(), "shortcut-register Super+Alt+N failed");
  int code = -1;
  headless.stop(&code);
  EXPECT_NE(read_file_text(headless.log_file()).find("[warning] registering Super+Alt+N failed: the shortcut service"),
            std::string::npos);
}

}  // namespace
}  // namespace quorvel::test
