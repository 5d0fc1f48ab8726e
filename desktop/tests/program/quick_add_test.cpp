// The quick-add box of the real program: the global shortcut toggles it, it carries its window properties and place, hides on focus loss and on close, a shortcut another client holds fails, and keys pressed before its page is ready are served once it is.
#include <gtest/gtest.h>

#include <X11/X.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "desktop_services.hpp"
#include "program_process.hpp"
#include "window_manager.hpp"

namespace quorvel::test {
namespace {

const std::string kTitle = "Quick add \u00b7 Quorvel";
// A Wayland session as the program sees it; the program itself stays on the test's X display
// (GDK_BACKEND=x11), as it does through XWayland.
const std::vector<std::string> kWaylandSession{"WAYLAND_DISPLAY=quorvel-test-no-compositor",
                                               "XDG_SESSION_TYPE=wayland"};

class QuickAdd : public WithWindowManager {
 protected:
  void SetUp() override {
    WithWindowManager::SetUp();
    turn_key_repeat_off();
  }
  // A failure shows what the program did.
  void TearDown() override {
    if (HasFailure()) std::cout << "the program's log:\n" << log_text(home_.log_dir());
    WithWindowManager::TearDown();
  }
  std::optional<std::string> box(const Program& program) const { return visible_window(program.pid(), kTitle); }
  // Shown and holding the focus (a press while it does not brings it forward instead of hiding it).
  // A failure says which of the two was missing.
  ::testing::AssertionResult box_shown(const Program& program) const {
    if (eventually([&] {
          const auto shown = box(program);
          return shown && xdotool({"getactivewindow"}) == *shown + "\n";
        })) {
      return ::testing::AssertionSuccess();
    }
    const auto shown = box(program);
    return ::testing::AssertionFailure() << "the box is " << (shown ? "mapped as " + *shown : std::string("not mapped"))
                                         << ", the active window is "
                                         << xdotool({"getactivewindow"}).value_or("unknown\n");
  }
  bool box_hidden(const Program& program) const {
    return eventually([&] { return !box(program); });
  }
  bool logged(const std::string& text) const {
    return eventually([&] { return log_text(home_.log_dir()).find(text) != std::string::npos; });
  }
  // Starts the program and waits for its main window.
  std::optional<std::string> main_window(const Program& program) const {
    std::optional<std::string> window;
    if (!eventually([&] { return (window = visible_window(program.pid())).has_value(); })) return std::nullopt;
    return window;
  }
  void write_settings(const std::string& text) {
    std::filesystem::create_directories(home_.data_dir());
    std::ofstream(home_.data_dir() / "settings.json") << text;
  }
};

TEST_F(QuickAdd, TheShortcutTogglesTheBoxWhichHidesOnFocusLossAndOnClose) {
  Program program(home_, {});
  const auto main = main_window(program);
  ASSERT_TRUE(main);
  ASSERT_TRUE(logged("the quick add shortcut Super+Alt+N is registered"));
  ASSERT_TRUE(xdotool({"mousemove", "100", "100"}));

  ASSERT_TRUE(xdotool({"key", "super+alt+n"}));
  ASSERT_TRUE(box_shown(program));
  const std::string window = *box(program);
  EXPECT_EQ(geometry_of(window), (Geometry{640, 265, 640, 132}));
  const std::string state = window_property(window, "_NET_WM_STATE");
  EXPECT_NE(state.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state;
  EXPECT_NE(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state;
  // Motif hints: flags with the decorations bit, and no decorations.
  EXPECT_NE(window_property(window, "_MOTIF_WM_HINTS").find("= 0x2, 0x0, 0x0"), std::string::npos)
      << window_property(window, "_MOTIF_WM_HINTS");
  const std::string type = window_property(window, "_NET_WM_WINDOW_TYPE");
  EXPECT_EQ(type.find("UTILITY"), std::string::npos) << type;

  // The same keys hide it.
  ASSERT_TRUE(xdotool({"key", "super+alt+n"}));
  ASSERT_TRUE(box_hidden(program));

  // Another window taking the focus hides it.
  ASSERT_TRUE(xdotool({"key", "super+alt+n"}));
  ASSERT_TRUE(box_shown(program));
  ASSERT_TRUE(xdotool({"windowactivate", *main}));
  ASSERT_TRUE(box_hidden(program));

  // Alt+F4 hides it; the next open shows the same window.
  ASSERT_TRUE(xdotool({"key", "super+alt+n"}));
  ASSERT_TRUE(box_shown(program));
  ASSERT_TRUE(xdotool({"key", "alt+F4"}));
  ASSERT_TRUE(box_hidden(program));
  ASSERT_TRUE(xdotool({"key", "super+alt+n"}));
  ASSERT_TRUE(box_shown(program));
  EXPECT_EQ(box(program), window);
  ASSERT_TRUE(xdotool({"key", "super+alt+n"}));
  ASSERT_TRUE(box_hidden(program));

  // A release alone does nothing: the press after it opens the box (had the release toggled, the
  // press would hide it again).
  ASSERT_TRUE(xdotool({"keydown", "super+alt"}));
  ASSERT_TRUE(xdotool({"keyup", "n"}));
  ASSERT_TRUE(xdotool({"keyup", "super+alt"}));
  ASSERT_TRUE(xdotool({"key", "super+alt+n"}));
  ASSERT_TRUE(box_shown(program));
  ASSERT_TRUE(xdotool({"key", "super+alt+n"}));
  ASSERT_TRUE(box_hidden(program));

  // A second start with --quick-add opens it.
  EXPECT_EQ(second_start({"--quick-add"}), 0);
  ASSERT_TRUE(box_shown(program));
  EXPECT_EQ(second_start({"--quit"}), 0);
  EXPECT_EQ(program.wait(), 0);
}

TEST_F(QuickAdd, AShortcutHeldByAnotherClientFailsAndAnotherShortcutWorks) {
  ForeignKeyGrab grab("n", Mod4Mask | Mod1Mask);
  ASSERT_TRUE(grab.held());
  {
    Program program(home_, {});
    ASSERT_TRUE(main_window(program));
    ASSERT_TRUE(logged("registering Super+Alt+N failed: "));
    ASSERT_TRUE(xdotool({"key", "super+alt+n"}));
    // Past the moment when a usable shortcut has the box built ahead.
    ASSERT_TRUE(logged("the quick add window is not built ahead"));
    EXPECT_FALSE(window_titled_exists("Quick add "));
    EXPECT_EQ(second_start({"--quit"}), 0);
    EXPECT_EQ(program.wait(), 0);
  }

  write_settings(R"({"quickAddShortcut": "Ctrl+Alt+K"})");
  Program program(home_, {});
  ASSERT_TRUE(main_window(program));
  ASSERT_TRUE(logged("the quick add shortcut Ctrl+Alt+K is registered"));
  ASSERT_TRUE(xdotool({"mousemove", "100", "100"}));
  // Super+Alt+N does nothing: had it opened the box, Ctrl+Alt+K would hide it.
  ASSERT_TRUE(xdotool({"key", "super+alt+n"}));
  ASSERT_TRUE(xdotool({"key", "ctrl+alt+k"}));
  ASSERT_TRUE(box_shown(program));
  ASSERT_TRUE(xdotool({"key", "ctrl+alt+k"}));
  ASSERT_TRUE(box_hidden(program));
  EXPECT_EQ(second_start({"--quit"}), 0);
  EXPECT_EQ(program.wait(), 0);
}

TEST_F(QuickAdd, KeysPressedBeforeThePageIsReadyShowTheBoxOnceItReports) {
  // This program's quick-add page reports ready only once the main window has been shown. At a
  // scale of 2 the 1920 × 1080 screen is 960 × 540 logical pixels; the box is placed in physical
  // ones: 1280 × 264 at ((1920 − 1280) / 2, (1080 − 264) × 0.28).
  Program program(home_, {"--hidden"}, {"GDK_SCALE=2"}, QUORVEL_LATE_PAGE_PROGRAM);
  ASSERT_TRUE(eventually([&] { return window_titled_exists("Quick add "); }));
  ASSERT_TRUE(xdotool({"mousemove", "100", "100"}));
  ASSERT_TRUE(xdotool({"key", "super+alt+n"}));
  ASSERT_TRUE(logged("opening quick add")) << log_text(home_.log_dir());
  EXPECT_FALSE(box(program));

  EXPECT_EQ(second_start({}), 0);
  ASSERT_TRUE(box_shown(program));
  EXPECT_EQ(geometry_of(*box(program)), (Geometry{320, 228, 1280, 264}));
  EXPECT_EQ(second_start({"--quit"}), 0);
  EXPECT_EQ(program.wait(), 0);
}

TEST_F(QuickAdd, InAWaylandSessionTheDesktopPortalServesTheShortcut) {
  MockService portal = MockService::global_shortcuts_portal();
  Program program(home_, {}, kWaylandSession);
  ASSERT_TRUE(main_window(program));
  ASSERT_TRUE(logged("the desktop bound the quick add shortcut to Press ALT+LOGO+n")) << log_text(home_.log_dir());
  const std::vector<std::string> bound = portal.calls("BindShortcuts");
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_NE(bound[0].find("<'quick-add ALT+LOGO+n'>"), std::string::npos) << bound[0];

  ASSERT_TRUE(xdotool({"mousemove", "100", "100"}));
  ASSERT_TRUE(portal.press_shortcut("quick-add"));
  ASSERT_TRUE(box_shown(program));
  EXPECT_EQ(geometry_of(*box(program)), (Geometry{640, 265, 640, 132}));
  ASSERT_TRUE(portal.press_shortcut("quick-add"));
  ASSERT_TRUE(box_hidden(program));
  // A press of another of the session's shortcuts is not ours.
  ASSERT_TRUE(portal.press_shortcut("something-else"));
  ASSERT_TRUE(portal.press_shortcut("quick-add"));
  ASSERT_TRUE(box_shown(program));

  EXPECT_EQ(second_start({"--quit"}), 0);
  EXPECT_EQ(program.wait(), 0);
}

TEST_F(QuickAdd, AWaylandSessionWithoutGlobalShortcutsOrWithTheShortcutDeclinedSaysSo) {
  {
    // No portal: the session offers no global shortcuts, and no key grab is tried.
    Program program(home_, {}, kWaylandSession);
    ASSERT_TRUE(main_window(program));
    ASSERT_TRUE(logged("registering Super+Alt+N failed: this desktop session offers no global shortcuts"));
    EXPECT_EQ(second_start({"--quit"}), 0);
    EXPECT_EQ(program.wait(), 0);
  }
  MockService portal = MockService::global_shortcuts_portal(true);
  Program program(home_, {}, kWaylandSession);
  ASSERT_TRUE(main_window(program));
  ASSERT_TRUE(logged("registering Super+Alt+N failed: the user declined it"));
  // The session that holds nothing is closed.
  EXPECT_TRUE(eventually([&] { return portal.calls("Close").size() == 1; }));
  EXPECT_FALSE(portal.press_shortcut("quick-add"));
  EXPECT_EQ(second_start({"--quit"}), 0);
  EXPECT_EQ(program.wait(), 0);
}

}  // namespace
}  // namespace quorvel::test
