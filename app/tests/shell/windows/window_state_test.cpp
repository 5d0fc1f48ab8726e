// The window-state records: reading what is sound and ignoring the rest, the file round trip, and bringing a window back onto a monitor.
#include <gtest/gtest.h>

#include <fstream>

#include "shell/windows/window_state.hpp"
#include "temp_folder.hpp"

namespace quorvel {
namespace {

TEST(WindowState, TheFileKeepsEveryLabelsGeometry) {
  tasks_core::TempFolder folder;
  const auto file = folder / std::string(kWindowStateFileName);
  const WindowStates states{
      {"main", {1300, 800, ScreenPoint{-40, 25}, true, true, false}},
      {"quick-add", {640, 132, std::nullopt, false, false, true}},
  };
  ASSERT_TRUE(write_window_states(file, states).ok());
  EXPECT_EQ(read_window_states(file), states);
  EXPECT_TRUE(read_window_states(folder / "missing.json").empty());
}

TEST(WindowState, UnreadableTextsAndRecordsAreIgnored) {
  const char* whole = R"("width":900,"height":600,"maximized":false,"decorated":true,"fullscreen":false)";
  const struct {
    std::string text;
    std::size_t records;
  } cases[] = {
      {"", 0},
      {"not json", 0},
      {"[]", 0},
      {std::string(R"({"main":{)") + whole + "}}", 1},
      {std::string(R"({"main":{)") + whole + R"(,"x":3,"y":4},"other":{)" + whole + "}}", 2},
      {std::string(R"({"main":{)") + whole + R"(,"x":3}})", 0},          // x without y
      {std::string(R"({"main":{)") + whole + R"(,"x":3.5,"y":4}})", 0},  // a fraction
      {R"({"main":{"width":0,"height":600,"maximized":false,"decorated":true,"fullscreen":false}})", 0},
      {R"({"main":{"width":900,"height":600,"maximized":"no","decorated":true,"fullscreen":false}})", 0},
      {R"({"main":{"width":900,"height":600,"decorated":true,"fullscreen":false}})", 0},
      {R"({"main":{"width":99999999999,"height":600,"maximized":false,"decorated":true,"fullscreen":false}})", 0},
      {std::string(R"({"main":{)") + whole + R"(},"bad":7})", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_window_states(c.text).size(), c.records) << c.text;
}

TEST(WindowState, AWindowOffEveryMonitorComesBackOnThePrimaryOne) {
  const ScreenArea left{0, 0, 1920, 1080};
  const ScreenArea right{1920, 0, 1280, 1024};
  const ScreenArea monitors[] = {left, right};
  const struct {
    ScreenPoint saved;
    ScreenPoint placed;
  } cases[] = {
      {{100, 50}, {100, 50}},      // on the primary monitor
      {{2500, 300}, {2500, 300}},  // on the other one
      {{-1000, 20}, {-1000, 20}},  // partly on a monitor: left where it is
      {{-1200, 20}, {0, 20}},      // off to the left
      {{5000, 3000}, {800, 340}},  // beyond the screen: as near as it fits
      {{300, -900}, {300, 0}},     // above
  };
  for (const auto& c : cases) {
    EXPECT_EQ(place_on_monitors(c.saved, 1120, 740, monitors, left), c.placed) << c.saved.x << "," << c.saved.y;
  }
  // A window larger than the primary monitor keeps its corner at the monitor's corner.
  EXPECT_EQ(place_on_monitors({9000, 9000}, 4000, 3000, monitors, left), (ScreenPoint{0, 0}));
  EXPECT_EQ(place_on_monitors({9000, 9000}, 1120, 740, monitors, std::nullopt), (ScreenPoint{9000, 9000}));
}

}  // namespace
}  // namespace quorvel
