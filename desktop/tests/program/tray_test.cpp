// The program's main window closing to the tray with its one-time hint, and the tray icon's menu as a StatusNotifier host reads and clicks it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "desktop_services.hpp"
#include "program_process.hpp"
#include "window_manager.hpp"

namespace quorvel::test {
namespace {

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Closes the window as a user does: activated, then Alt+F4, which the window manager turns into a
// close request.
bool close_window(const std::string& window) {
  return xdotool({"windowactivate", "--sync", window}) && xdotool({"key", "alt+F4"});
}

const std::string kHintWithIcon =
    "'It stays in the notification area so reminders can appear. Right-click its icon to quit, or change this in "
    "Settings.'";
const std::string kHintWithoutIcon =
    "'It keeps running in the background so reminders can appear. Start Quorvel again to bring its window back, press "
    "Ctrl+Q there to quit, or change this in Settings.'";

class Tray : public WithWindowManager {
 protected:
  bool logged(const std::string& text, std::size_t times = 1) const {
    return eventually([&] {
      const std::string log = log_text(home_.log_dir());
      std::size_t n = 0;
      for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
      return n == times;
    });
  }

  std::size_t hints() const {
    std::size_t n = 0;
    for (const std::string& call : notifications_.calls("Notify")) {
      n += call.find("'Quorvel is still running'") != std::string::npos ? 1 : 0;
    }
    return n;
  }

  MockService notifications_ = MockService::notification_daemon();
};

TEST_F(Tray, ClosingHidesTheWindowWithOneHintAndWithCloseToTrayOffEndsTheProgram) {
  const std::filesystem::path settings = home_.data_dir() / "settings.json";
  {
    // No StatusNotifier watcher on the bus: the window still only hides.
    Program program(home_, {});
    std::optional<std::string> window;
    ASSERT_TRUE(eventually([&] { return (window = visible_window(program.pid())).has_value(); }));
    ASSERT_TRUE(close_window(*window));
    ASSERT_TRUE(eventually([&] { return !visible_window(program.pid()); }));
    ASSERT_TRUE(eventually([&] { return hints() == 1; }));
    // With no icon anywhere, the hint does not point at one.
    const auto call = notifications_.calls("Notify").at(0);
    EXPECT_NE(call.find(kHintWithoutIcon), std::string::npos) << call;
    EXPECT_NE(file_text(settings).find("\"trayHintShown\": true"), std::string::npos) << file_text(settings);

    // A second start brings it back; closing again shows no hint.
    EXPECT_EQ(second_start({}), 0);
    ASSERT_TRUE(eventually([&] { return (window = visible_window(program.pid())).has_value(); }));
    ASSERT_TRUE(close_window(*window));
    ASSERT_TRUE(eventually([&] { return !visible_window(program.pid()); }));
    EXPECT_EQ(second_start({"--quit"}), 0);
    EXPECT_EQ(program.wait(), 0);
    EXPECT_EQ(hints(), 1u);
  }

  ProgramHome other;
  std::filesystem::create_directories(other.data_dir());
  const std::string written = "{\"closeToTray\": false}";
  std::ofstream(other.data_dir() / "settings.json") << written;
  Program program(other, {});
  std::optional<std::string> window;
  ASSERT_TRUE(eventually([&] { return (window = visible_window(program.pid())).has_value(); }));
  ASSERT_TRUE(close_window(*window));
  EXPECT_EQ(program.wait(), 0);
  EXPECT_EQ(hints(), 1u);
  EXPECT_EQ(file_text(other.data_dir() / "settings.json"), written);
}

TEST_F(Tray, TheIconCountsOnlyWhileAStatusNotifierHostIsRegistered) {
  // A watcher with no host (a panel that has not started yet): the item registers, nothing shows it.
  std::optional<MockService> watcher = MockService::status_notifier_watcher(false);
  Program program(home_, {});
  std::optional<std::string> window;
  ASSERT_TRUE(eventually([&] { return (window = visible_window(program.pid())).has_value(); }));
  ASSERT_TRUE(eventually([&] { return !watcher->calls("RegisterStatusNotifierItem").empty(); }));
  ASSERT_TRUE(logged("tray false"));

  // The panel comes: the hint now points at the icon.
  watcher->set_status_notifier_host(true);
  ASSERT_TRUE(logged("the tray icon is shown: a StatusNotifier host is there"));
  ASSERT_TRUE(close_window(*window));
  ASSERT_TRUE(eventually([&] { return hints() == 1; }));
  const auto call = notifications_.calls("Notify").at(0);
  EXPECT_NE(call.find(kHintWithIcon), std::string::npos) << call;

  // The host goes, then the whole watcher.
  watcher->set_status_notifier_host(false);
  ASSERT_TRUE(logged("no StatusNotifier host: the tray icon is not shown"));
  watcher->set_status_notifier_host(true);
  ASSERT_TRUE(logged("the tray icon is shown: a StatusNotifier host is there", 2));
  watcher.reset();
  ASSERT_TRUE(logged("no StatusNotifier host: the tray icon is not shown", 2));
  EXPECT_EQ(second_start({"--quit"}), 0);
  EXPECT_EQ(program.wait(), 0);
}

TEST_F(Tray, TheIndicatorRegistersAndItsMenuItemsOpenQuickAddAndQuit) {
  MockService watcher = MockService::status_notifier_watcher();
  Program program(home_, {"--hidden"});
  std::vector<std::string> registered;
  ASSERT_TRUE(eventually([&] { return !(registered = watcher.calls("RegisterStatusNotifierItem")).empty(); }));

  // The item lives on the program's connection, at the path it registered (or the default one).
  const std::string owner = std::regex_replace(gdbus_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                          "org.freedesktop.DBus.GetNameOwner", {"app.quorvel.desktop"})
                                                   .value_or(""),
                                               std::regex(R"(^\('([^']*)',\)\s*$)"), "$1");
  std::smatch found;
  std::string item = "/StatusNotifierItem";
  if (std::regex_search(registered[0], found, std::regex(R"(<'(/[^']*)'>)"))) item = found[1];
  const std::string menu_property =
      gdbus_call(owner, item, "org.freedesktop.DBus.Properties.Get", {"org.kde.StatusNotifierItem", "Menu"})
          .value_or("");
  ASSERT_TRUE(std::regex_search(menu_property, found, std::regex(R"(objectpath '([^']*)')"))) << menu_property;
  const std::string menu = found[1];
  EXPECT_NE(gdbus_call(owner, item, "org.freedesktop.DBus.Properties.Get", {"org.kde.StatusNotifierItem", "Title"})
                .value_or("")
                .find("'Quorvel'"),
            std::string::npos);

  const std::vector<MenuEntry> entries = menu_layout(owner, menu);
  std::vector<std::string> labels;
  for (const MenuEntry& entry : entries) labels.push_back(entry.label);
  ASSERT_EQ(labels, (std::vector<std::string>{"Open Quorvel", "New task\u2026", "Sync now", "-", "Quit Quorvel"}));
  auto click = [&](std::size_t index) {
    return gdbus_call(owner, menu, "com.canonical.dbusmenu.Event",
                      {std::to_string(entries[index].id), "clicked", "<0>", "0"})
        .has_value();
  };

  EXPECT_FALSE(visible_window(program.pid()));
  ASSERT_TRUE(click(0));
  std::optional<std::string> window;
  ASSERT_TRUE(eventually([&] { return (window = visible_window(program.pid())).has_value(); }));
  EXPECT_TRUE(eventually([&] { return xdotool({"getactivewindow"}) == *window + "\n"; }));

  ASSERT_TRUE(click(1));
  EXPECT_TRUE(eventually([&] { return visible_window(program.pid(), "Quick add \u00b7 Quorvel").has_value(); }));

  // Signed out, a synchronisation only changes the status; the program keeps running.
  ASSERT_TRUE(click(2));
  ASSERT_TRUE(click(2));
  ASSERT_TRUE(click(4));
  EXPECT_EQ(program.wait(), 0);
}

}  // namespace
}  // namespace quorvel::test
