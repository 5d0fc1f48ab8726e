// A shell application with a task list "Inbox" and a pinned clock, for the reminder tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "dates/dates.hpp"
#include "model/task_patch.hpp"
#include "shell/shell_fixture.hpp"
#include "store/local_ops.hpp"

namespace quorvel::test {

inline constexpr const char* kInbox = "/cal/inbox/";

inline std::chrono::system_clock::time_point utc(std::string_view rfc3339) {
  std::optional<tasks_core::Instant> at = tasks_core::parse_rfc3339(rfc3339);
  EXPECT_TRUE(at) << rfc3339;
  return std::chrono::system_clock::time_point(std::chrono::seconds(at ? at->seconds : 0));
}

class ReminderFixture : public ::testing::Test {
 protected:
  ReminderFixture() { clock_.set(utc("2026-03-10T08:00:00Z")); }

  // The state with the list "Inbox" and no tasks; reminders on, no default reminder.
  AppState& start(tasks_core::Settings settings = no_default(), StartValues values = {}) {
    tasks_core::Store store;
    tasks_core::TaskList inbox;
    inbox.id = kInbox;
    inbox.name = "Inbox";
    store.lists.push_back(inbox);
    return t.register_state(std::move(values), std::move(settings), std::move(store));
  }

  static tasks_core::Settings no_default() {
    tasks_core::Settings settings;
    settings.default_reminder = std::nullopt;
    return settings;
  }

  // Adds a task, changed at the clock's time, with one reminder at `due` (UTC); answers it.
  tasks_core::Task add(const std::string& title, const std::string& due) {
    tasks_core::NewTask task;
    task.summary = title;
    task.due = due;
    task.reminders.push_back(tasks_core::Reminder::relative(0, tasks_core::Related::Due));
    auto store = t.state().store.lock();
    auto added = tasks_core::add_task(*store, kInbox, task);
    EXPECT_TRUE(added.ok());
    return added.ok() ? *added : tasks_core::Task{};
  }

  tasks_core::ScopedClock clock_{std::chrono::system_clock::time_point{}};
  ShellFixture t;
};

}  // namespace quorvel::test
