/*
 * Tests register_quick_add_shortcut, which releases all global shortcuts, trims the setting and,
 * when the setting is non-blank and parses, registers it. It answers nothing on success or blank
 * input and an error sentence on failure, and logs each attempt. A refusal that arrives later
 * through on_quick_add_shortcut_refused becomes the state's shortcut_error. A call from a worker
 * is posted to the main thread and waited for, and a closed main thread counts as a failed
 * registration. A press of the shortcut posts a toggle of the box, while a release does nothing.
 */
#include "shell/quick_add/shortcut.hpp"

#include <gtest/gtest.h>

#include <future>

#include "base/log.hpp"
#include "shell/shell_fixture.hpp"

namespace quorvel::test {
namespace {

// Each row holds one registration case: the setting, how the fake behaves, and the shell calls,
// answer and log lines that are expected.
struct Row {
  std::optional<std::string> setting;
  std::optional<std::string> refusal;  // the shortcut service refuses with this text
  bool offered = true;                 // the session offers global shortcuts
  std::vector<std::string> calls;
  std::optional<std::string> answer;
  std::vector<std::string> log;
};

// A refusal is reported as this suffix after the trimmed shortcut text.
const std::string kTaken = " is already used by the desktop or another app. Pick a different shortcut.";

TEST(ShortcutTest, RegistrationReleasesAllThenRegistersTheTrimmedText) {
  const std::string no_shortcuts = no_global_shortcuts_message();
  const std::string not_offered =
      "[warn][quorvel_lib] registering Super+Alt+N failed: this desktop session offers no "
      "global shortcuts";
  // A text that does not parse never reaches the service, yet it gets the same taken sentence as a
  // refusal. Only a session without global shortcuts gets a different sentence.
  const Row rows[] = {
      {std::nullopt, std::nullopt, true, {"shortcut.unregister-all"}, std::nullopt, {}},
      {"", std::nullopt, true, {"shortcut.unregister-all"}, std::nullopt, {}},
      {" \t ", std::nullopt, true, {"shortcut.unregister-all"}, std::nullopt, {}},
      {"Super+Alt+N",
       std::nullopt,
       true,
       {"shortcut.unregister-all", "shortcut.register Super+Alt+N"},
       std::nullopt,
       {"[info][quorvel_lib] the quick add shortcut Super+Alt+N is registered"}},
      {"  Ctrl+Shift+K ",
       std::nullopt,
       true,
       {"shortcut.unregister-all", "shortcut.register Ctrl+Shift+K"},
       std::nullopt,
       {"[info][quorvel_lib] the quick add shortcut Ctrl+Shift+K is registered"}},
      {"Super+Alt+N",
       "BadAccess",
       true,
       {"shortcut.unregister-all", "shortcut.register Super+Alt+N"},
       "Super+Alt+N" + kTaken,
       {"[warn][quorvel_lib] registering Super+Alt+N failed: BadAccess"}},
      {" Ctrl+Nope ",
       std::nullopt,
       true,
       {"shortcut.unregister-all"},
       "Ctrl+Nope" + kTaken,
       {"[warn][quorvel_lib] registering Ctrl+Nope failed: unknown key \"Nope\""}},
      // A session without global shortcuts (Wayland without the portal's) says so, not that the
      // keys are taken; a blank setting still asks nothing.
      {"Super+Alt+N", std::nullopt, false, {"shortcut.unregister-all"}, no_shortcuts, {not_offered}},
      {" ", std::nullopt, false, {"shortcut.unregister-all"}, std::nullopt, {}},
  };
  for (const Row& row : rows) {
    tasks_core::LogCapture capture;
    ShellFixture t;
    if (row.refusal) t.fake->fail("shortcut.register", *row.refusal);
    if (!row.offered) t.fake->fail("shortcut.offered");
    // A failure to release the old shortcuts changes nothing.
    t.fake->fail("shortcut.unregister-all");
    const std::string label = row.setting.value_or("<none>");
    // An empty answer means either success or that there was nothing to register.
    EXPECT_EQ(register_quick_add_shortcut(t.app, row.setting), row.answer) << label;
    EXPECT_EQ(t.fake->calls(), row.calls) << label;
    EXPECT_EQ(capture.lines(), row.log) << label;
  }
}

TEST(ShortcutTest, TheSentencesSayWhatHappened) {
  EXPECT_EQ(no_global_shortcuts_message(),
            "This desktop session offers no global shortcuts. To open quick add with a key, bind the command "
            "\"quorvel --quick-add\" to one in your desktop's keyboard settings.");
  EXPECT_EQ(shortcut_not_granted_message("Super+Alt+N"),
            "The desktop did not grant Super+Alt+N as a global shortcut. Bind the command \"quorvel --quick-add\" to a "
            "key in your desktop's keyboard settings instead.");
}

TEST(ShortcutTest, ALateRefusalBecomesTheShortcutErrorOfTheSetting) {
  {
    tasks_core::LogCapture capture;
    ShellFixture t;
    // Before register_state there is no state, so the refusal is dropped without a log. Afterwards
    // the trimmed setting names the shortcut in both the error and the log.
    on_quick_add_shortcut_refused(t.app, "the user declined it");  // before the state: nothing
    tasks_core::Settings settings;
    settings.quick_add_shortcut = " Ctrl+Alt+K ";
    AppState& state = t.register_state({}, settings);
    on_quick_add_shortcut_refused(t.app, "the user declined it");
    EXPECT_EQ(state.shortcut_error.copy(), shortcut_not_granted_message("Ctrl+Alt+K"));
    EXPECT_EQ(capture.lines(),
              std::vector<std::string>{"[warn][quorvel_lib] registering Ctrl+Alt+K failed: the user declined it"});
  }
  // No shortcut set (the refusal was of one since cleared): no error.
  ShellFixture t;
  tasks_core::Settings settings;
  settings.quick_add_shortcut = std::nullopt;
  AppState& state = t.register_state({}, settings);
  on_quick_add_shortcut_refused(t.app, "the user declined it");
  EXPECT_EQ(state.shortcut_error.copy(), std::nullopt);
}

TEST(ShortcutTest, AWorkerRegistersThroughTheMainThreadAndWaits) {
  ShellFixture t;
  // The worker's call must post its work and block. The loop below plays the main thread, running
  // posted tasks until the answer is ready. The recorded calls show the post before the release
  // and the registration.
  auto answer = std::async(std::launch::async, [&] { return register_quick_add_shortcut(t.app, "Super+Alt+N"); });
  while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) t.fake->run_posted();
  EXPECT_EQ(answer.get(), std::nullopt);
  EXPECT_EQ(t.fake->calls(),
            (std::vector<std::string>{"post", "shortcut.unregister-all", "shortcut.register Super+Alt+N"}));
}

TEST(ShortcutTest, AGoneMainThreadIsAFailedRegistration) {
  tasks_core::LogCapture capture;
  ShellFixture t;
  t.fake->close_main();
  // A failed post answers like a refused shortcut, while a missing setting still answers nothing.
  EXPECT_EQ(register_quick_add_shortcut(t.app, "Super+Alt+N"), "Super+Alt+N" + kTaken);
  EXPECT_TRUE(capture.contains("registering Super+Alt+N failed: the main thread is no longer running"));
  EXPECT_EQ(register_quick_add_shortcut(t.app, std::nullopt), std::nullopt);
}

TEST(ShortcutTest, APressTogglesTheBoxOnTheMainThreadAndAReleaseDoesNothing) {
  ShellFixture t;
  t.register_state();
  // Only a press posts. The posted toggle finds no window, so it builds one and leaves the open
  // pending.
  on_quick_add_shortcut(t.app, false);
  EXPECT_EQ(t.fake->posted_count(), 0u);
  on_quick_add_shortcut(t.app, true);
  EXPECT_EQ(t.fake->posted_count(), 1u);
  EXPECT_TRUE(t.fake->calls() == std::vector<std::string>{"post"});
  t.fake->run_posted();  // the toggle: no window yet, so it is built and the open waits for its page
  EXPECT_TRUE(t.state().quick_add_pending);
  EXPECT_EQ(t.fake->count("create quick-add"), 1u);
}

}  // namespace
}  // namespace quorvel::test
