/*
 * Exercises handle_reminder_action and the reminder commands on a ReminderFixture state, which has
 * a pinned clock and one list. Open shows the main window and, for a known uid, sends open-task
 * with the task's id. Done completes a task, or moves a recurring one to its next date, and
 * announces sync-status then changes. Snooze stores an expiry clamped between one minute and seven
 * days, and writes the reminder state file only when the entry changes. The test notification
 * command posts its toast to the main thread and waits, answering an error when no toast could be
 * shown.
 */
#include "shell/reminders/reminder_actions.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "commands/reminder_commands.hpp"
#include "reminders/due_reminders.hpp"
#include "shell/reminders/reminder_fixture.hpp"

namespace quorvel::test {
namespace {

using namespace std::chrono_literals;

class ReminderActionTest : public ReminderFixture {};

// The event calls the fake recorded, in order, by name.
std::vector<std::string> events(const FakeShell& fake) {
  std::vector<std::string> out;
  for (const std::string& call : fake.actions()) {
    // Skips the six-character "event " prefix and keeps the text up to the next space, so "event
    // open-task -> main ..." gives "open-task".
    if (call.rfind("event ", 0) == 0) out.push_back(call.substr(6, call.find(' ', 6) - 6));
  }
  return out;
}

TEST_F(ReminderActionTest, OpenShowsTheMainWindowThenOpensAKnownTask) {
  start();
  const tasks_core::Task task = add("Call", "2026-03-10T09:00:00Z");
  handle_reminder_action(t.app, ReminderOpen{task.uid});
  EXPECT_EQ(t.fake->actions(), (std::vector<std::string>{"unminimize main", "show main", "focus main",
                                                         "event open-task -> main \"" + task.id + "\""}));
  t.fake->clear_calls();
  handle_reminder_action(t.app, ReminderOpen{"unknown"});
  handle_reminder_action(t.app, ReminderOpen{});
  EXPECT_EQ(events(*t.fake), std::vector<std::string>{});
  // An unknown or empty uid still shows the main window but sends no event, so the show was
  // counted twice.
  EXPECT_EQ(t.fake->count("show main"), 2u);
}

TEST_F(ReminderActionTest, DoneCompletesOnceAndAnnouncesTheChange) {
  start();
  const tasks_core::Task task = add("Call", "2026-03-10T09:00:00Z");
  handle_reminder_action(t.app, ReminderDone{task.uid});
  {
    auto store = t.state().store.lock();
    const tasks_core::Task* done = store->tasks.find(task.id);
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(done->completed);
    // The task must be completed and also marked pending, so that a sync will pick the change up.
    EXPECT_TRUE(done->pending);
  }
  EXPECT_EQ(events(*t.fake), (std::vector<std::string>{"sync-status", "changes"}));

  t.fake->clear_calls();
  // A second Done on a completed task, and a Done on an unknown uid, must send no events.
  handle_reminder_action(t.app, ReminderDone{task.uid});
  handle_reminder_action(t.app, ReminderDone{"unknown"});
  EXPECT_EQ(events(*t.fake), std::vector<std::string>{}) << "a completed or unknown task changes nothing";
}

TEST_F(ReminderActionTest, DoneOnADailyTaskMovesItToTheNextDay) {
  start();
  tasks_core::NewTask daily;
  daily.summary = "Water plants";
  daily.due = "2026-03-10T09:00:00Z";
  daily.rrule = "FREQ=DAILY";
  tasks_core::Task added;
  {
    auto store = t.state().store.lock();
    auto result = tasks_core::add_task(*store, kInbox, daily);
    ASSERT_TRUE(result.ok());
    added = *result;
  }
  // On a daily task Done advances the due date by one day instead of completing it.
  handle_reminder_action(t.app, ReminderDone{added.uid});
  const std::string id = added.id;
  auto store = t.state().store.lock();
  const tasks_core::Task* moved = store->tasks.find(id);
  ASSERT_NE(moved, nullptr);
  EXPECT_FALSE(moved->completed);
  EXPECT_EQ(moved->due, "2026-03-11T09:00:00Z");
}

TEST_F(ReminderActionTest, SnoozeClampsAndWritesOnlyAChange) {
  AppState& state = start();
  struct Case {
    std::uint32_t minutes;
    std::int64_t seconds;
  };
  // The minutes are clamped: 0 becomes 60 seconds, and 20000 minutes becomes 604800 seconds (seven
  // days).
  const std::vector<Case> cases{{0, 60}, {10, 600}, {20000, 604800}};
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(tasks_core::now().time_since_epoch()).count();
  for (const Case& c : cases) {
    handle_reminder_action(t.app, ReminderSnooze{"u1", c.minutes});
    EXPECT_EQ(state.reminder_state.lock()->snoozed.at("u1").seconds, now + c.seconds) << c.minutes;
  }
  const auto written = std::filesystem::last_write_time(state.reminder_state_path);
  // Backdating the file by one hour means that an unchanged timestamp after the repeated snooze
  // proves no write happened.
  std::filesystem::last_write_time(state.reminder_state_path, written - 1h);
  handle_reminder_action(t.app, ReminderSnooze{"u1", 20000});
  EXPECT_EQ(std::filesystem::last_write_time(state.reminder_state_path), written - 1h)
      << "an unchanged entry is not written";
  // The file on disk must still match the state in memory.
  EXPECT_EQ(tasks_core::load_alarm_state(state.reminder_state_path), *state.reminder_state.lock());
}

TEST_F(ReminderActionTest, TheCommandSnoozesTenMinutesWithoutMinutes) {
  AppState& state = start();
  App app = *t.app.app();
  CommandContext context{t.app, app, "main"};
  // Without minutes, the snooze lasts 600 seconds.
  EXPECT_TRUE(commands::reminder_action(context, "u1", "snooze", std::nullopt).ok());
  EXPECT_EQ(state.reminder_state.lock()->snoozed.at("u1"),
            tasks_core::add_seconds(tasks_core::Instant::from_time_point(tasks_core::now()), 600));
  // An unrecognised action still answers ok. After both commands, the main window was shown
  // exactly once.
  EXPECT_TRUE(commands::reminder_action(context, "u1", "xyz", std::nullopt).ok());
  EXPECT_EQ(t.fake->count("show main"), 1u);
}

TEST_F(ReminderActionTest, TestNotificationWaitsForTheMainThread) {
  start();
  App app = *t.app.app();
  CommandContext context{t.app, app, "main"};
  struct Case {
    const char* failing;  // none: the toast shows
    bool close_main;
    std::string answer;
  };
  const std::string no_service(commands::kNoNotificationService);
  // The three cases are: the toast shows and the answer is null; the toast call fails; and the
  // main thread closes before it can run. The last two answer the no-service error.
  const std::vector<Case> cases{{nullptr, false, "null"}, {"toast", false, no_service}, {nullptr, true, no_service}};
  for (const Case& c : cases) {
    if (c.failing) t.fake->fail(c.failing);
    std::thread main_loop([&] {
      while (t.fake->posted_count() == 0) std::this_thread::sleep_for(1ms);
      if (c.close_main)
        t.fake->close_main();
      else
        t.fake->run_posted();
    });
    Answer<NoAnswer> answer = commands::test_notification(context);
    main_loop.join();
    EXPECT_EQ(answer.ok() ? answer_json(*answer) : tasks_core::core_error_message(answer.error()), c.answer);
    if (c.failing) t.fake->succeed(c.failing);
  }
  const Toast sample{"This is how reminders look", "Snooze or complete tasks right from the notification.",
                     std::string(), std::nullopt};
  // Only the first two cases reached the toast call, so two samples are recorded.
  EXPECT_EQ(t.fake->toasts(), (std::vector<Toast>{sample, sample}));
}

}  // namespace
}  // namespace quorvel::test
