/*
 * Drives the quick-add box through ShellFixture's fake shell, which records each shell call as a
 * string, and compares exact call sequences. An open first places the box on the pointer's
 * monitor. If the window is missing, it posts the window's creation to the main thread. If the
 * box's page has not reported ready, the open stays pending until that page's next window_ready,
 * which positions the box, sends quick-add-open, shows it and focuses it. AppState's
 * quick_add_pending, quick_add_creating and quick_add_ready flags carry this state between calls.
 * Other tests cover toggling, hiding, failed or unpostable creation, monitor fallbacks, the main
 * page's ready and the choice to pre-create.
 */
#include "shell/quick_add/quick_add.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/log.hpp"
#include "shell/shell_fixture.hpp"
#include "shell/windows/main_window.hpp"

namespace quorvel::test {
namespace {

// For this monitor the box is 960 × 198 pixels, so x = (2560 − 960) / 2 = 800 and y = (1440 − 198)
// × 0.28 = 347.76, which truncates to 347.
const Monitor kMonitor{{0, 0}, 2560, 1440, 1.5};  // places the box at (800, 347)

class QuickAddTest : public ::testing::Test {
 protected:
  // Every test on this fixture starts with the pointer over kMonitor, so a placement lands at
  // 800,347.
  QuickAddTest() {
    t.fake->set_pointer(ScreenPoint{100, 200});
    t.fake->set_monitor_at_pointer(kMonitor);
  }
  ShellFixture t;
};

TEST_F(QuickAddTest, AnOpenBeforeThePageIsReadyWaitsForItsFirstReady) {
  AppState& state = t.register_state();
  open_quick_add(t.app);
  EXPECT_TRUE(state.quick_add_pending);
  EXPECT_TRUE(state.quick_add_creating);
  EXPECT_EQ(t.fake->actions(), std::vector<std::string>{}) << "the window is built on the main thread, later";
  // Running the one posted task builds the window and positions it but does not show it, because
  // the page has not reported ready.
  EXPECT_EQ(t.fake->run_posted(), 1u);
  EXPECT_FALSE(state.quick_add_creating);
  EXPECT_EQ(t.fake->actions(), (std::vector<std::string>{"create quick-add", "position quick-add 800,347"}));

  t.fake->clear_calls();
  // The first ready takes the pending open: it positions the box again, then sends the open event,
  // and only then shows and focuses it.
  window_ready(t.app, "quick-add");
  EXPECT_EQ(t.fake->actions(),
            (std::vector<std::string>{"position quick-add 800,347", "event quick-add-open -> quick-add null",
                                      "show quick-add", "focus quick-add"}));
  EXPECT_TRUE(state.quick_add_ready);
  EXPECT_FALSE(state.quick_add_pending);

  t.fake->clear_calls();
  // A second ready finds nothing pending and must record no action.
  window_ready(t.app, "quick-add");
  EXPECT_EQ(t.fake->actions(), std::vector<std::string>{});
}

TEST_F(QuickAddTest, AnOpenOfAReadyBoxPresentsItAtOnce) {
  AppState& state = t.register_state();
  t.fake->add_window("quick-add");
  state.quick_add_ready = true;
  open_quick_add(t.app);
  EXPECT_EQ(t.fake->actions(),
            (std::vector<std::string>{"position quick-add 800,347", "event quick-add-open -> quick-add null",
                                      "show quick-add", "focus quick-add"}));
  EXPECT_FALSE(state.quick_add_pending);
}

TEST_F(QuickAddTest, AnOpenOfABoxWhosePageIsNotReadyPlacesItAndMarksItPending) {
  AppState& state = t.register_state();
  t.fake->add_window("quick-add");
  // An existing window needs no post: the open only positions the box and waits for its page.
  open_quick_add(t.app);
  EXPECT_EQ(t.fake->actions(), std::vector<std::string>{"position quick-add 800,347"});
  EXPECT_TRUE(state.quick_add_pending);
  EXPECT_EQ(t.fake->posted_count(), 0u);
}

TEST_F(QuickAddTest, ToggleHidesAVisibleFocusedBoxAndOpensItOtherwise) {
  struct Row {
    FakeShell::WindowFlags box;
    bool query_fails;
    std::vector<std::string> actions;
  };
  const std::vector<std::string> opened{"position quick-add 800,347", "event quick-add-open -> quick-add null",
                                        "show quick-add", "focus quick-add"};
  // Only a box that is both visible and focused is hidden. When the visibility query fails, the
  // box is opened as if it were hidden.
  const Row rows[] = {
      {{.visible = true, .focused = true}, false, {"hide quick-add"}},
      {{.visible = true, .focused = false}, false, opened},
      {{.visible = false, .focused = false}, false, opened},
      {{.visible = true, .focused = true}, true, opened},
  };
  for (const Row& row : rows) {
    ShellFixture s;
    s.fake->set_monitor_at_pointer(kMonitor);
    s.fake->set_pointer(ScreenPoint{0, 0});
    s.register_state().quick_add_ready = true;
    s.fake->add_window("quick-add", row.box);
    if (row.query_fails) s.fake->fail("is-visible");
    toggle_quick_add(s.app);
    EXPECT_EQ(s.fake->actions(), row.actions);
  }
}

TEST_F(QuickAddTest, ToggleWithoutAWindowOpensOnce) {
  AppState& state = t.register_state();
  toggle_quick_add(t.app);
  EXPECT_EQ(t.fake->count("post"), 1u);
  EXPECT_TRUE(state.quick_add_pending);
  t.fake->run_posted();
  EXPECT_EQ(t.fake->count("create quick-add"), 1u);
}

TEST_F(QuickAddTest, ConcurrentPrecreationsBuildOneWindow) {
  AppState& state = t.register_state();
  std::vector<std::thread> threads;
  // Sixteen threads race here, yet only one post may result. After it runs, creating is cleared
  // and nothing is pending.
  for (int i = 0; i < 16; ++i) threads.emplace_back([&] { precreate_quick_add_window(t.app); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(t.fake->count("post"), 1u);
  t.fake->run_posted();
  EXPECT_EQ(t.fake->count("create quick-add"), 1u);
  EXPECT_FALSE(state.quick_add_creating);
  EXPECT_FALSE(state.quick_add_pending) << "pre-creating opens nothing";
  precreate_quick_add_window(t.app);
  EXPECT_EQ(t.fake->count("post"), 1u) << "an existing window is not built again";
}

TEST_F(QuickAddTest, AFailedCreationKeepsTheRequestAndTheNextOpenTriesAgain) {
  tasks_core::LogCapture capture;
  AppState& state = t.register_state();
  t.fake->fail("create", "no display");
  // The failure is logged, creating is cleared so that a later open may post again, and pending is
  // kept. The box is never positioned.
  open_quick_add(t.app);
  t.fake->run_posted();
  EXPECT_TRUE(state.quick_add_pending);
  EXPECT_FALSE(state.quick_add_creating);
  EXPECT_TRUE(capture.contains("creating the quick add window failed: no display"));
  EXPECT_EQ(t.fake->count("position quick-add 800,347"), 0u);

  t.fake->succeed("create");
  open_quick_add(t.app);
  t.fake->run_posted();
  // The second attempt builds the window. The open still waits, because no page has reported
  // ready.
  EXPECT_EQ(t.fake->count("create quick-add"), 2u);
  EXPECT_TRUE(t.fake->window("quick-add").has_value());
  EXPECT_TRUE(state.quick_add_pending);
}

TEST_F(QuickAddTest, ACreationThatCannotBePostedIsGivenUp) {
  tasks_core::LogCapture capture;
  AppState& state = t.register_state();
  t.fake->close_main();
  // With the main thread gone the post fails, so creating must be reset and the reason logged, or
  // later opens would wait for a creation that never comes.
  precreate_quick_add_window(t.app);
  EXPECT_FALSE(state.quick_add_creating);
  EXPECT_TRUE(capture.contains("creating the quick add window failed: the main thread is no longer running"));
}

TEST_F(QuickAddTest, PlacementAsksThePointerThenThePrimaryMonitor) {
  struct Row {
    std::optional<ScreenPoint> pointer;
    std::optional<Monitor> at_pointer;
    std::optional<Monitor> primary;
    std::vector<std::string> calls;
  };
  const Monitor primary{{0, 0}, 1920, 1080, 1.0};
  // Placement uses the monitor under the pointer. It falls back to the primary monitor when the
  // pointer or its monitor is unknown, and centres the window when neither is known. The 1920 ×
  // 1080 primary gives 640,265.
  const Row rows[] = {
      {ScreenPoint{5, 6}, kMonitor, primary, {"pointer", "monitor-at 5,6", "position quick-add 800,347"}},
      {ScreenPoint{5, 6},
       std::nullopt,
       primary,
       {"pointer", "monitor-at 5,6", "primary-monitor", "position quick-add 640,265"}},
      {std::nullopt, kMonitor, primary, {"pointer", "primary-monitor", "position quick-add 640,265"}},
      {std::nullopt, std::nullopt, std::nullopt, {"pointer", "primary-monitor", "center quick-add"}},
  };
  for (const Row& row : rows) {
    ShellFixture s;
    s.fake->add_window("quick-add");
    s.fake->set_pointer(row.pointer);
    s.fake->set_monitor_at_pointer(row.at_pointer);
    s.fake->set_primary_monitor(row.primary);
    place_quick_add(s.app);
    EXPECT_EQ(s.fake->calls(), row.calls);
  }
}

TEST_F(QuickAddTest, HideOnlyAnExistingBox) {
  t.register_state();
  hide_quick_add(t.app);
  EXPECT_EQ(t.fake->actions(), std::vector<std::string>{});
  t.fake->add_window("quick-add", {.visible = true});
  hide_quick_add(t.app);
  EXPECT_EQ(t.fake->actions(), std::vector<std::string>{"hide quick-add"});
}

// The main page's ready shows the main window only if the start was not hidden and the window is
// not visible yet. A ready from an unrelated label does nothing.
TEST_F(QuickAddTest, TheMainPageShowsTheMainWindowUnlessStartedHiddenOrShownAlready) {
  struct Case {
    bool hidden;
    bool shown;  // by the start's fallback, while the page was loading
    std::vector<std::string> actions;
  };
  const std::vector<Case> cases{
      {false, false, {"unminimize main", "show main", "focus main"}},
      {true, false, {}},
      // Taking the focus now would hide a quick-add box opened meanwhile.
      {false, true, {}},
  };
  for (const Case& c : cases) {
    ShellFixture s;
    s.register_state(StartValues{.start_hidden = c.hidden});
    if (c.shown) s.fake->add_window("main", {.visible = true});
    window_ready(s.app, "main");
    window_ready(s.app, "elsewhere");
    EXPECT_EQ(s.fake->actions(), c.actions) << c.hidden << c.shown;
  }
}

// The start's data notice goes only to the main page, on its first ready, whether or not the start
// was hidden. A quick-add ready leaves the notice in place, and a second main ready sends nothing
// more.
TEST_F(QuickAddTest, TheMainPageGetsTheDataNoticeOfTheStartOnce) {
  for (bool hidden : {false, true}) {
    ShellFixture s;
    AppState& state = s.register_state(StartValues{.start_hidden = hidden});
    *state.data_notice.lock() = "The file was kept as /d/tasks-cache.20250301T081500Z.corrupt.json";
    window_ready(s.app, "quick-add");
    EXPECT_TRUE(state.data_notice.lock()->has_value()) << "only the main window's page shows it";
    s.fake->clear_calls();
    window_ready(s.app, "main");
    window_ready(s.app, "main");
    std::vector<std::string> events;
    for (const std::string& action : s.fake->actions()) {
      if (action.starts_with("event ")) events.push_back(action);
    }
    EXPECT_EQ(events,
              std::vector<std::string>{
                  R"(event data-notice -> main "The file was kept as /d/tasks-cache.20250301T081500Z.corrupt.json")"});
  }
}

TEST_F(QuickAddTest, APageLoadedAgainAfterItsWebProcessEndedShowsNoWindowByItself) {
  AppState& state = t.register_state();
  t.fake->add_window("quick-add");
  state.quick_add_ready = true;
  window_ready(t.app, "main");
  t.fake->clear_calls();

  // The box's page is gone: an open waits for the new page, which serves it.
  window_page_lost(t.app, "quick-add");
  // Losing the main page as well must not make its next ready show the main window again.
  window_page_lost(t.app, "main");
  open_quick_add(t.app);
  EXPECT_EQ(t.fake->actions(), std::vector<std::string>{"position quick-add 800,347"});
  window_ready(t.app, "quick-add");
  // The first position comes from the open and the second from the ready that presents the box.
  EXPECT_EQ(t.fake->actions(),
            (std::vector<std::string>{"position quick-add 800,347", "position quick-add 800,347",
                                      "event quick-add-open -> quick-add null", "show quick-add", "focus quick-add"}));
  // The main page reports again: the window, hidden meanwhile, stays hidden.
  t.fake->clear_calls();
  window_ready(t.app, "main");
  EXPECT_EQ(t.fake->actions(), std::vector<std::string>{});
}

// Unminimize, show and focus are each attempted even when an earlier step fails. Without a main
// window, only the existence check is made.
TEST_F(QuickAddTest, ShowMainWindowTriesEachStepAndNeedsTheWindow) {
  t.fake->fail("unminimize");
  t.fake->fail("show");
  show_main_window(t.app);
  EXPECT_EQ(t.fake->actions(), (std::vector<std::string>{"unminimize main", "show main", "focus main"}));

  ShellFixture without;
  // This is a fresh fake with no windows, sharing the fixture's runtime and keyring.
  auto fake = FakeShell::make();
  ShellApp app(fake->port(), without.runtime, without.keyring);
  show_main_window(app);
  EXPECT_EQ(fake->calls(), std::vector<std::string>{"exists main"});
}

TEST_F(QuickAddTest, PrecreationNeedsAShortcutThatRegistered) {
  struct Row {
    std::optional<std::string> shortcut;
    std::optional<std::string> error;
    bool precreate;
  };
  // Pre-creation is wanted only when a shortcut setting exists and no shortcut error is recorded.
  // An empty setting still counts as set.
  const Row rows[] = {
      {std::nullopt, std::nullopt, false},
      {"", std::nullopt, true},
      {"Super+Alt+N", std::nullopt, true},
      {"Super+Alt+N", "taken", false},
  };
  for (const Row& row : rows) {
    ShellFixture s;
    tasks_core::Settings settings;
    settings.quick_add_shortcut = row.shortcut;
    AppState& state = s.register_state({}, settings);
    *state.shortcut_error.lock() = row.error;
    EXPECT_EQ(should_precreate_quick_add(state), row.precreate) << row.shortcut.value_or("<none>");
  }
}

}  // namespace
}  // namespace quorvel::test
