/*
 * Tests the reminder pass and what it shows. `reminder_pass` reads the fixture clock, records
 * newly due reminders in the state's fired set and saves that state to its file. It then posts the
 * toasts to the main thread, so they appear only when the fake shell runs its posted tasks.
 * `reminder_toasts` turns due reminders into one toast each, or into a single summary above three,
 * and reports which through its flag. `show_due_reminders` shows them and sends the main window
 * the reminders whose toast failed. Each test calls `start()` before adding tasks, and
 * `run_posted()` before checking toasts.
 */
#include "shell/reminders/reminder_scheduler.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/reminders/reminder_fixture.hpp"

namespace quorvel::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The id and body built here are the exact values the expected JSON payloads below contain for
// each uid.
tasks_core::DueReminder due(const std::string& uid, const std::string& title) {
  return {uid, "/cal/inbox/" + uid + ".ics", title, "Inbox"};
}

// Fixture that places reminders inside the window the pass looks at, between `since` and the
// clock.
class ReminderPassTest : public ReminderFixture {
 protected:
  // Adds tasks created an hour before `now` whose reminders fire a minute before it, with `since`
  // set two hours before it; then sets the clock to `now`.
  void due_tasks(const std::vector<std::string>& titles) {
    // The clock is set before adding so the tasks count as created an hour before the later `now`.
    clock_.set(utc("2026-03-10T07:00:00Z"));
    // With `since` two hours back, a reminder one minute before `now` falls between `since` and
    // `now`, so the pass treats it as due.
    t.state().reminder_state.lock()->since = tasks_core::Instant::from_time_point(utc("2026-03-10T06:00:00Z"));
    for (const std::string& title : titles) add(title, "2026-03-10T07:59:00Z");
    // Moving the clock last is what makes the reminders due; a pass run before this point would
    // find nothing.
    clock_.set(utc("2026-03-10T08:00:00Z"));
  }
};

// With no `since` yet, the pass only starts the window at `now`. A reminder that fired a minute
// earlier is never shown.
TEST_F(ReminderPassTest, TheFirstPassSetsSinceShowsNothingAndWritesTheFile) {
  AppState& state = start();
  clock_.set(utc("2026-03-10T07:00:00Z"));
  add("Old", "2026-03-10T07:59:00Z");
  clock_.set(utc("2026-03-10T08:00:00Z"));
  reminder_pass(t.app);
  EXPECT_EQ(state.reminder_state.lock()->since, tasks_core::Instant::from_time_point(utc("2026-03-10T08:00:00Z")));
  // The saved file reads back equal to the in-memory state, so the first pass writes even with
  // nothing to show.
  EXPECT_EQ(tasks_core::load_alarm_state(state.reminder_state_path), *state.reminder_state.lock());
  EXPECT_EQ(t.fake->posted_count(), 0u);
}

// With reminders off, the pass leaves the state untouched and creates no file.
TEST_F(ReminderPassTest, RemindersOffDoNothing) {
  tasks_core::Settings off = no_default();
  off.reminders = false;
  AppState& state = start(off);
  due_tasks({"A"});
  const tasks_core::AlarmState before = *state.reminder_state.lock();
  reminder_pass(t.app);
  EXPECT_EQ(*state.reminder_state.lock(), before);
  EXPECT_FALSE(fs::exists(state.reminder_state_path));
  EXPECT_EQ(t.fake->posted_count(), 0u);
}

// The reminder is recorded and saved during the pass, but its toast waits for the main thread.
TEST_F(ReminderPassTest, ADueReminderIsRecordedThenShownOnTheMainThreadOnce) {
  AppState& state = start();
  due_tasks({"Call Anna"});
  reminder_pass(t.app);
  // Nothing is shown yet, because the toast is only posted and the posted task has not run.
  EXPECT_EQ(t.fake->toasts(), std::vector<Toast>{}) << "shown on the main thread only";
  EXPECT_EQ(state.reminder_state.lock()->fired.size(), 1u);
  EXPECT_EQ(tasks_core::load_alarm_state(state.reminder_state_path), *state.reminder_state.lock());
  // A single posted task shows the toast.
  EXPECT_EQ(t.fake->run_posted(), 1u);
  ASSERT_EQ(t.fake->toasts().size(), 1u);
  const Toast toast = t.fake->toasts()[0];
  EXPECT_EQ(toast.title, "Call Anna");
  EXPECT_FALSE(toast.body.empty());
  ASSERT_TRUE(toast.action_uid);
  // Both clicking the toast and its buttons point at the same task uid.
  EXPECT_EQ(toast.launch_uid, toast.action_uid);

  // An idle pass writes nothing and shows nothing.
  const auto written = fs::last_write_time(state.reminder_state_path);
  // The file's time is moved an hour back, so any rewrite by the next pass would show up as a
  // changed time even within the filesystem's time resolution.
  fs::last_write_time(state.reminder_state_path, written - 1h);
  // Ten seconds later the same reminder is already in `fired`, so nothing new is due.
  clock_.set(utc("2026-03-10T08:00:10Z"));
  reminder_pass(t.app);
  EXPECT_EQ(t.fake->posted_count(), 0u);
  EXPECT_EQ(fs::last_write_time(state.reminder_state_path), written - 1h);
}

// Three due reminders is the largest count still shown one toast each.
TEST_F(ReminderPassTest, ThreeDueGiveThreeToasts) {
  start();
  due_tasks({"A", "B", "C"});
  reminder_pass(t.app);
  t.fake->run_posted();
  EXPECT_EQ(t.fake->toasts().size(), 3u);
}

// A fourth turns them into one summary that opens no task and carries no action uid.
TEST_F(ReminderPassTest, FourDueGiveOneSummary) {
  start();
  due_tasks({"A", "B", "C", "D"});
  reminder_pass(t.app);
  t.fake->run_posted();
  ASSERT_EQ(t.fake->toasts().size(), 1u);
  EXPECT_EQ(t.fake->toasts()[0].title, "4 reminders");
  EXPECT_FALSE(t.fake->toasts()[0].action_uid);
  EXPECT_FALSE(t.fake->toasts()[0].launch_uid);
}

// When posting to the main thread fails, the toasts are lost, but the reminder stays in `fired`
// and is not retried.
TEST_F(ReminderPassTest, AFailedPostDropsTheToasts) {
  start();
  due_tasks({"A"});
  t.fake->fail("post");
  reminder_pass(t.app);
  EXPECT_EQ(t.fake->posted_count(), 0u);
  EXPECT_EQ(t.state().reminder_state.lock()->fired.size(), 1u) << "the reminder counts as shown";
}

// `summary` is an output flag, and it is overwritten on each call. Each Toast is title, body,
// action uid and launch uid.
TEST(ReminderToasts, SummaryBeyondThree) {
  bool summary = true;
  const std::vector<tasks_core::DueReminder> three{due("a", "A"), due("b", "B"), due("c", "C")};
  const std::vector<Toast> each = reminder_toasts(three, summary);
  EXPECT_FALSE(summary);
  ASSERT_EQ(each.size(), 3u);
  // The body of an individual toast is the list name.
  EXPECT_EQ(each[1], (Toast{"B", "Inbox", std::string("b"), std::string("b")}));

  std::vector<tasks_core::DueReminder> four = three;
  four.push_back(due("d", "D"));
  // The summary lists the first three titles followed by an ellipsis.
  EXPECT_EQ(reminder_toasts(four, summary),
            (std::vector<Toast>{{"4 reminders", "A, B, C, \u2026", std::nullopt, std::nullopt}}));
  EXPECT_TRUE(summary);
}

// Calls `show_due_reminders` directly, with chosen toast failures, and checks the fake shell's
// action log.
TEST_F(ReminderPassTest, FailedToastsGoToTheMainWindow) {
  start();
  const std::vector<tasks_core::DueReminder> three{due("a", "A"), due("b", "B"), due("c", "C")};
  struct Case {
    std::vector<tasks_core::DueReminder> due;
    std::string failing;
    std::string payload;  // none: no fallback
  };
  // The payload of every due reminder, used when the one summary toast fails.
  const std::string all = R"([{"uid":"a","id":"/cal/inbox/a.ics","title":"A","body":"Inbox"},)"
                          R"({"uid":"b","id":"/cal/inbox/b.ics","title":"B","body":"Inbox"},)"
                          R"({"uid":"c","id":"/cal/inbox/c.ics","title":"C","body":"Inbox"},)"
                          R"({"uid":"d","id":"/cal/inbox/d.ics","title":"D","body":"Inbox"}])";
  std::vector<tasks_core::DueReminder> four = three;
  four.push_back(due("d", "D"));
  // With no failure there is no fallback. When only B's toast fails, only B is sent. When the
  // summary fails, all four due reminders are sent, not just the three in its body.
  const std::vector<Case> cases{
      {three, "", ""},
      {three, "toast B", R"([{"uid":"b","id":"/cal/inbox/b.ics","title":"B","body":"Inbox"}])"},
      {four, "toast", all},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty action log.
    t.fake->clear_calls();
    if (!c.failing.empty()) t.fake->fail(c.failing);
    bool summary = false;
    const std::vector<Toast> toasts = reminder_toasts(c.due, summary);
    show_due_reminders(t.app, toasts, c.due, summary);
    std::vector<std::string> expected;
    // Every toast is still attempted, failing ones included, before any fallback.
    for (const Toast& toast : toasts) expected.push_back("toast " + toast.title);
    if (!c.payload.empty()) {
      // The fallback restores, shows and focuses the main window before sending the reminders
      // event to it.
      for (const char* step : {"unminimize main", "show main", "focus main"}) expected.push_back(step);
      expected.push_back("event reminders -> main " + c.payload);
    }
    EXPECT_EQ(t.fake->actions(), expected) << c.failing;
    // Clears the failure so the next case starts with working toasts.
    if (!c.failing.empty()) t.fake->succeed(c.failing);
  }
}

// Only a main window that is not visible and not meant to start hidden gets shown. Quick add is
// pre-created in every case.
TEST_F(ReminderPassTest, StartUpChoresShowTheHiddenMainWindowAndPreCreateQuickAdd) {
  struct Case {
    bool start_hidden;
    bool visible;
    std::vector<std::string> actions;
  };
  const std::vector<Case> cases{
      {false, false, {"show main", "create quick-add"}},
      {false, true, {"create quick-add"}},
      {true, false, {"create quick-add"}},
  };
  for (const Case& c : cases) {
    ShellFixture fixture;
    // The case's `visible` value is the first flag of the main window.
    fixture.fake->add_window(std::string(kMainWindow), {c.visible, false, false});
    StartValues values;
    values.start_hidden = c.start_hidden;
    fixture.register_state(values);
    *fixture.state().shortcut_error.lock() = std::nullopt;
    fixture.fake->clear_calls();
    reminder_startup_chores(fixture.app);
    // The chores post their work to the main thread, so it is run before the log is read.
    fixture.fake->run_posted();
    std::vector<std::string> actions;
    for (const std::string& action : fixture.fake->actions()) {
      // Position and centering actions are dropped, so the comparison covers only showing and
      // creating.
      if (action.rfind("position", 0) != 0 && action.rfind("center", 0) != 0) actions.push_back(action);
    }
    EXPECT_EQ(actions, c.actions) << c.start_hidden << c.visible;
  }
}

}  // namespace
}  // namespace quorvel::test
