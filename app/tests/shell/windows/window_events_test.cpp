/*
 * Drives window and tray events through a ShellFixture whose fake records window actions such as
 * "hide main" or "exit 0", along with posted callbacks and toasts. A close request on the
 * quick-add box is cancelled and the box hidden, while focus loss just hides it. Closing the main
 * window hides it and posts a hint once, with wording that depends on whether a tray icon is
 * shown. With close_to_tray off, closing ends the program instead. Failed saves and toasts are
 * logged rather than raised, and tray menu ids and a released left click bring the main window
 * forward.
 */
#include "shell/windows/window_events.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "settings/settings.hpp"
#include "shell/shell_fixture.hpp"
#include "shell/windows/tray_events.hpp"

namespace quorvel::test {
namespace {

using Kind = WindowEvent::Kind;

// Reads the whole file as text by iterating its stream buffer to the end.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sends one event for `label` and returns true unless the handler set close_cancelled; the default
// kind is a close request.
bool closed(const ShellApp& app, std::string_view label, Kind kind = Kind::CloseRequested) {
  WindowEvent event{kind};
  on_window_event(app, label, event);
  return !event.close_cancelled;
}

TEST(WindowEventsTest, TheQuickAddBoxHidesOnFocusLossAndOnCloseAndIsNeverClosed) {
  ShellFixture t;
  t.register_state();
  t.fake->add_window("quick-add", {.visible = true, .focused = true});
  struct Row {
    Kind kind;
    bool hides;
  };
  for (const Row row : {Row{Kind::FocusLost, true}, Row{Kind::CloseRequested, true}, Row{Kind::Other, false}}) {
    t.fake->clear_calls();
    // Only a close request is cancelled, so `closed` is true exactly for FocusLost and Other,
    // while FocusLost and CloseRequested both hide the box.
    EXPECT_TRUE(closed(t.app, "quick-add", row.kind) == (row.kind != Kind::CloseRequested));
    EXPECT_EQ(t.fake->actions(), row.hides ? std::vector<std::string>{"hide quick-add"} : std::vector<std::string>{});
  }
  // Events of the main window other than a close, and of unknown windows, do nothing.
  t.fake->clear_calls();
  EXPECT_TRUE(closed(t.app, "main", Kind::FocusLost));
  EXPECT_TRUE(closed(t.app, "other"));
  EXPECT_EQ(t.fake->actions(), std::vector<std::string>{});
}

TEST(WindowEventsTest, ClosingToTheTrayHidesAndShowsTheHintOnceWithTheFlagWritten) {
  tasks_core::LogCapture capture;
  ShellFixture t;
  tasks_core::Settings settings;
  // A distinct value that the settings file must still hold after the hint flag is written into
  // it.
  settings.default_reminder = -900;
  AppState& state = t.register_state({}, settings);
  std::filesystem::create_directories(t.data_dir());

  // Closing main is cancelled and hides it, and the hint flag is set both in memory and in the
  // settings file.
  EXPECT_FALSE(closed(t.app, "main"));
  EXPECT_EQ(t.fake->actions(), std::vector<std::string>{"hide main"});
  EXPECT_TRUE(current_settings(state).tray_hint_shown);
  const tasks_core::Settings written = tasks_core::load_settings(state.settings_path);
  EXPECT_TRUE(written.tray_hint_shown);
  EXPECT_EQ(written.default_reminder, -900) << "the other settings are kept";
  // The hint is posted, never shown at once.
  EXPECT_TRUE(t.fake->toasts().empty());
  // Running the queued work runs exactly one callback, and that callback shows the toast built by
  // tray_hint_toast(false).
  EXPECT_EQ(t.fake->run_posted(), 1u);
  ASSERT_EQ(t.fake->toasts().size(), 1u);
  EXPECT_EQ(t.fake->toasts()[0], tray_hint_toast(false));
  EXPECT_EQ(t.fake->toasts()[0].title, "Quorvel is still running");
  // The hint carries neither an action uid nor a launch uid.
  EXPECT_FALSE(t.fake->toasts()[0].action_uid || t.fake->toasts()[0].launch_uid);

  const std::string before = file_text(state.settings_path);
  // Sets the modification time to the zero time point, so any later write would change it.
  std::filesystem::last_write_time(state.settings_path, std::filesystem::file_time_type{});
  t.fake->clear_calls();
  EXPECT_FALSE(closed(t.app, "main"));
  EXPECT_EQ(t.fake->actions(), std::vector<std::string>{"hide main"});
  // With the flag already set, nothing is posted and the earlier toast is still the only one.
  EXPECT_EQ(t.fake->run_posted(), 0u);
  EXPECT_EQ(t.fake->toasts().size(), 1u);
  EXPECT_EQ(std::filesystem::last_write_time(state.settings_path), std::filesystem::file_time_type{})
      << "a second close writes nothing";
  EXPECT_FALSE(t.fake->exit_code());
  // No logged line mentions a notification, so neither the save nor the toast failed.
  EXPECT_FALSE(capture.contains("notification"));
}

TEST(WindowEventsTest, TheHintPointsAtTheTrayIconOnlyWhileADesktopShowsIt) {
  const std::string with_icon =
      "It stays in the notification area so reminders can appear. Right-click its icon to quit, or change this in "
      "Settings.";
  const std::string without_icon =
      "It keeps running in the background so reminders can appear. Start Quorvel again to bring its window back, press "
      "Ctrl+Q there to quit, or change this in Settings.";
  struct Row {
    bool built_and_shown;            // at start
    std::optional<bool> host_after;  // a StatusNotifier host came or went since
    std::string body;
  };
  const Row rows[] = {
      {true, std::nullopt, with_icon},
      {false, std::nullopt, without_icon},
      {false, true, with_icon},
      {true, false, without_icon},
  };
  for (const Row& row : rows) {
    tasks_core::LogCapture capture;
    ShellFixture t;
    // tray_available at start comes from built_and_shown, and a later on_tray_shown_changed
    // replaces it, which is why the expected flag is host_after when it is present.
    AppState& state = t.register_state(StartValues{.tray_available = row.built_and_shown});
    std::filesystem::create_directories(t.data_dir());
    if (row.host_after) on_tray_shown_changed(t.app, *row.host_after);
    EXPECT_EQ(state.tray_available.load(), row.host_after.value_or(row.built_and_shown));
    // Closing hides the window whether or not an icon is shown.
    EXPECT_FALSE(closed(t.app, "main"));
    EXPECT_EQ(t.fake->actions(), std::vector<std::string>{"hide main"});
    t.fake->run_posted();
    ASSERT_EQ(t.fake->toasts().size(), 1u);
    EXPECT_EQ(t.fake->toasts()[0].title, "Quorvel is still running");
    EXPECT_EQ(t.fake->toasts()[0].body, row.body);
    // Each change in host presence is logged at info level under the quorvel_lib target.
    if (row.host_after == true) {
      EXPECT_TRUE(capture.contains("[info][quorvel_lib] the tray icon is shown: a StatusNotifier host is there"));
    } else if (row.host_after == false) {
      EXPECT_TRUE(capture.contains("[info][quorvel_lib] no StatusNotifier host: the tray icon is not shown"));
    }
  }
  // The same answer again is no change: nothing is logged.
  tasks_core::LogCapture capture;
  ShellFixture t;
  t.register_state(StartValues{.tray_available = true});
  // Reporting true while the flag is already true is no change, so the capture stays empty.
  on_tray_shown_changed(t.app, true);
  EXPECT_TRUE(capture.lines().empty());
}

TEST(WindowEventsTest, ClosingWithCloseToTrayOffEndsTheProgramAndShowsOrWritesNothing) {
  ShellFixture t;
  tasks_core::Settings settings;
  settings.close_to_tray = false;
  AppState& state = t.register_state({}, settings);
  // With close_to_tray off, closing is not cancelled, exits with code 0, posts no hint and writes
  // no settings file.
  EXPECT_TRUE(closed(t.app, "main"));
  EXPECT_EQ(t.fake->actions(), std::vector<std::string>{"exit 0"});
  EXPECT_EQ(t.fake->run_posted(), 0u);
  EXPECT_TRUE(t.fake->toasts().empty());
  EXPECT_FALSE(current_settings(state).tray_hint_shown);
  EXPECT_FALSE(std::filesystem::exists(state.settings_path));
}

TEST(WindowEventsTest, AFailedSaveOrToastIsLoggedAndTheHintStaysMarkedShown) {
  tasks_core::LogCapture capture;
  ShellFixture t;
  AppState& state = t.register_state();
  // The data folder is a file: the write fails.
  std::filesystem::create_directories(t.data_dir().parent_path());
  std::ofstream(t.data_dir()) << "x";
  // The fake makes every toast call fail with this message.
  t.fake->fail("toast", "no notification server");
  EXPECT_FALSE(closed(t.app, "main"));
  t.fake->run_posted();
  // Although neither the save nor the toast succeeded, the flag stays set in memory.
  EXPECT_TRUE(current_settings(state).tray_hint_shown);
  // The fake still records the toast that was attempted.
  EXPECT_EQ(t.fake->toasts().size(), 1u);
  EXPECT_TRUE(capture.contains("notification not shown: no notification server"));

  // A hint that can no longer be posted.
  t.fake->close_main();
  // With the main thread gone, posting fails and the failure is logged rather than thrown.
  show_tray_hint(t.app, {tray_hint_toast(true)});
  EXPECT_TRUE(capture.contains("showing notifications failed: the main thread is no longer running"));
}

TEST(TrayEventsTest, MenuItemsAndIconEventsDoWhatTheirIdsSay) {
  ShellFixture t;
  t.register_state();
  struct Row {
    std::string id;
    std::vector<std::string> actions;
  };
  // "open" unminimizes, shows and focuses main in that order, "quit" exits with 0, and an unknown
  // id does nothing.
  const std::vector<Row> rows{
      {"open", {"unminimize main", "show main", "focus main"}},
      {"quit", {"exit 0"}},
      {"unknown", {}},
  };
  for (const Row& row : rows) {
    t.fake->clear_calls();
    on_tray_menu_event(t.app, row.id);
    EXPECT_EQ(t.fake->actions(), row.actions) << row.id;
  }
  t.fake->clear_calls();
  on_tray_menu_event(t.app, "quick-add");
  // quick-add is checked only through the pending flag it sets on the state.
  EXPECT_TRUE(t.app.app()->state().quick_add_pending);

  using E = TrayIconEvent;
  // Presses, other buttons, double clicks and hover events all do nothing; only a released left
  // single click opens the main window.
  const std::vector<E> nothing{{E::Kind::Click, E::Button::Left, E::State::Pressed},
                               {E::Kind::Click, E::Button::Right, E::State::Released},
                               {E::Kind::Click, E::Button::Middle, E::State::Released},
                               {E::Kind::DoubleClick, E::Button::Left, E::State::Released},
                               {E::Kind::Enter},
                               {E::Kind::Move},
                               {E::Kind::Leave}};
  t.fake->clear_calls();
  for (const E& event : nothing) on_tray_icon_event(t.app, event);
  EXPECT_EQ(t.fake->actions(), std::vector<std::string>{});
  on_tray_icon_event(t.app, {E::Kind::Click, E::Button::Left, E::State::Released});
  EXPECT_EQ(t.fake->actions(), (std::vector<std::string>{"unminimize main", "show main", "focus main"}));
}

}  // namespace
}  // namespace quorvel::test
