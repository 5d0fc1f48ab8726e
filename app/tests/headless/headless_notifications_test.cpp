// Reminders as real desktop notifications: quorvel-headless with the libnotify notifier on a private
// session bus, against python-dbusmock's notification server.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.hpp"
#include "command_driver.hpp"
#include "headless_fixture.hpp"
#include "model/task_patch.hpp"
#include "reminders/due_reminders.hpp"
#include "store/cache_file.hpp"
#include "store/local_ops.hpp"
#include "temp_folder.hpp"

namespace quorvel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

// A minimal PATH passed to the bus and the mock server as their environment.
const std::vector<std::string> kPath{"PATH=/usr/bin:/bin"};

// A private session bus, with a notification server of the given capabilities unless none.
class NotificationBus {
 public:
  explicit NotificationBus(std::optional<std::string> capabilities) {
    // --print-address=1 makes dbus-daemon print the bus address on its standard output, read as
    // the first line; --nofork keeps the daemon in the child process.
    bus_ = std::make_unique<ChildProcess>(
        "/usr/bin/dbus-daemon", std::vector<std::string>{"--session", "--nofork", "--print-address=1"}, kPath);
    address_ = bus_->read_line().value_or("");
    EXPECT_FALSE(address_.empty()) << "no bus";
    // Without capabilities no server starts, leaving the bus with no notification service.
    if (!capabilities) return;
    std::vector<std::string> environment = kPath;
    environment.push_back(variable());
    // The mock server takes the capability list as one argument and joins the bus through
    // DBUS_SESSION_BUS_ADDRESS; it prints a ready line before the test goes on.
    server_ = std::make_unique<ChildProcess>(
        "/usr/bin/python3", std::vector<std::string>{QUORVEL_NOTIFICATION_SERVER, *capabilities}, environment);
    EXPECT_EQ(server_->read_line(), R"({"ready": true})");
  }

  std::string variable() const { return "DBUS_SESSION_BUS_ADDRESS=" + address_; }

  // Each question is one line to the server and one JSON line back; calls answers the
  // notifications received so far as an array.
  json calls() { return ask("calls"); }
  // Acts as if the user chose the action key on the notification with that server id; ids count
  // from 1 in the order notifications arrived.
  void invoke(int id, const std::string& key) { ask("invoke " + std::to_string(id) + " " + key); }

 private:
  json ask(const std::string& line) {
    EXPECT_TRUE(server_->send_line(line));
    // An ended output parses as null, so a failed question shows as a mismatch rather than an
    // exception.
    return json::parse(server_->read_line().value_or("null"));
  }

  std::unique_ptr<ChildProcess> bus_;
  std::unique_ptr<ChildProcess> server_;
  std::string address_;
};

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class HeadlessNotificationTest : public ::testing::Test {
 protected:
  // Tasks in the list "R&D <x>" changed an hour ago, each reminding a minute ago; reminders.json
  // starts its window two hours ago. Answers the tasks.
  std::vector<tasks_core::Task> seed(const std::vector<std::string>& titles) {
    // The data folder is made first since the fixture's home lacks it.
    fs::create_directories(headless.data_dir());
    const auto now = std::chrono::system_clock::now();
    tasks_core::Store store;
    store.path = headless.data_dir() / tasks_core::kCacheFileName;
    tasks_core::TaskList list;
    list.id = "/cal/inbox/";
    list.name = "R&D <x>";
    store.lists.push_back(list);
    std::vector<tasks_core::Task> tasks;
    {
      tasks_core::ScopedClock clock(now - 1h);
      for (const std::string& title : titles) {
        tasks_core::NewTask task;
        task.summary = title;
        // The first 19 characters of an RFC 3339 time are the date and time to the second;
        // appending Z gives a UTC due time one minute ago.
        task.due = tasks_core::format_rfc3339(tasks_core::Instant::from_time_point(now - 1min)).substr(0, 19) + "Z";
        // A reminder at offset 0 from due fires at the due time itself.
        task.reminders.push_back(tasks_core::Reminder::relative(0, tasks_core::Related::Due));
        auto added = tasks_core::add_task(store, list.id, task);
        EXPECT_TRUE(added.ok());
        if (added.ok()) tasks.push_back(*added);
      }
    }
    EXPECT_TRUE(tasks_core::save_cache(store).ok());
    tasks_core::AlarmState state;
    // The window starts two hours back, before the due minute, so the reminder falls inside it.
    state.since = tasks_core::Instant::from_time_point(now - 2h);
    std::ofstream(headless.data_dir() / "reminders.json") << tasks_core::alarm_state_to_json(state);
    return tasks;
  }

  void start(const NotificationBus& bus) {
    // The notifier reaches only the private bus; the reminder wait is cut to 20 ms, and --hidden
    // starts with no window shown.
    headless.start({"--libnotify", "--reminder-wait-ms=20", "--hidden"}, {QUORVEL_HEADLESS_PROGRAM, {bus.variable()}});
  }

  // Lines up to the first that holds `key` with `value`.
  std::vector<json> until(const std::string& key, const std::string& value) {
    // value gives an empty string for lines without the key, so those never match.
    return headless.read_until([&](const json& line) { return line.value(key, "") == value; });
  }

  json reminder_state() { return json::parse(tasks_core::read_file_text(headless.data_dir() / "reminders.json")); }

  Headless headless;
};

TEST_F(HeadlessNotificationTest, ADueReminderBecomesANotificationWhoseDoneCompletesTheTask) {
  NotificationBus bus("body body-markup actions");
  // A title full of markup characters must reach the server unchanged as the summary.
  const auto tasks = seed({"Pay & <rent> \"now\" 'ok'"});
  start(bus);
  until("action", "toast");

  const json calls = bus.calls();
  ASSERT_EQ(calls.size(), 1u) << calls.dump();
  const json& call = calls[0];
  EXPECT_EQ(call["app"], "Quorvel");
  EXPECT_EQ(call["summary"], "Pay & <rent> \"now\" 'ok'");
  // With body-markup the list name in the body is escaped.
  EXPECT_NE(call["body"].get<std::string>().find("R&amp;D &lt;x&gt;"), std::string::npos) << call["body"];
  // Actions come as key and label pairs.
  EXPECT_EQ(call["actions"], json({"default", "Open", "snooze", "Snooze", "done", "Done"}));
  EXPECT_EQ(call["hints"]["desktop-entry"], "app.quorvel.desktop");
  EXPECT_EQ(call["hints"]["sound-name"], "alarm-clock-elapsed");
  // A timeout of 0 asks the server to keep the notification until it is dismissed.
  EXPECT_EQ(call["timeout"], 0);
  EXPECT_EQ(fs::path(call["icon"].get<std::string>()).filename(), "notification-icon.png");
  // The firing is already recorded in reminders.json once the toast line is out.
  EXPECT_EQ(reminder_state()["fired"].size(), 1u);

  // Done on notification 1 completes the task: a sync-status event and then changes follow.
  bus.invoke(1, "done");
  std::vector<std::string> events;
  for (const json& line : until("event", "changes")) {
    if (line.contains("event")) events.push_back(line["event"]);
  }
  EXPECT_EQ(events, (std::vector<std::string>{"sync-status", "changes"}));
  int code = 0;
  headless.stop(&code);
  // Read after stop, so the saved store is final.
  const tasks_core::Store saved = tasks_core::open_store(headless.data_dir() / tasks_core::kCacheFileName);
  const tasks_core::Task* done = saved.tasks.find(tasks[0].id);
  ASSERT_NE(done, nullptr);
  EXPECT_TRUE(done->completed);
}

TEST_F(HeadlessNotificationTest, SnoozeWaitsTenMinutesAndAClickOpensTheTask) {
  NotificationBus bus("body actions");
  const auto tasks = seed({"First", "Second"});
  start(bus);
  until("action", "toast");
  until("action", "toast");
  const json calls = bus.calls();
  ASSERT_EQ(calls.size(), 2u);
  // Without body-markup the body stays plain text, so & is not escaped.
  EXPECT_EQ(calls[0]["body"].get<std::string>().find("&amp;"), std::string::npos) << "no markup: plain text";
  // Notifications may arrive in either order; the First task's notification has server id 1 if it
  // came first, else 2.
  const int first = calls[0]["summary"] == "First" ? 1 : 2;

  const std::int64_t before = unix_now();
  bus.invoke(first, "snooze");
  json snoozed;
  // Polls reminders.json up to 500 times, 10 ms apart, until the snooze is recorded under the
  // task's uid.
  for (int i = 0; i < 500 && snoozed.is_null(); ++i) {
    const json state = reminder_state();
    if (state["snoozed"].contains(tasks[0].uid))
      snoozed = state["snoozed"][tasks[0].uid];
    else
      std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(snoozed.is_string());
  const std::int64_t at = tasks_core::parse_rfc3339(snoozed.get<std::string>()).value().seconds;
  // The snooze time must be ten minutes after some moment between the invoke and now.
  EXPECT_GE(at, before + 600);
  EXPECT_LE(at, unix_now() + 600);

  // 3 - first is the other notification's id, Second's; its default action opens that task in the
  // main window.
  bus.invoke(3 - first, "default");
  const std::vector<json> lines = until("event", "open-task");
  EXPECT_EQ(lines.back()["payload"], tasks[1].id);
  EXPECT_EQ(lines.back()["target"], "main");
  bool shown = false;
  // The main window is shown as part of opening.
  for (const json& line : lines) shown = shown || (line.value("action", "") == "show" && line["window"] == "main");
  EXPECT_TRUE(shown);
}

TEST_F(HeadlessNotificationTest, FourDueGiveOneSummaryWithoutButtons) {
  NotificationBus bus("body actions");
  seed({"A", "B", "C", "D"});
  start(bus);
  until("action", "toast");
  const json calls = bus.calls();
  ASSERT_EQ(calls.size(), 1u);
  // Four due reminders are grouped into one notification.
  EXPECT_EQ(calls[0]["summary"], "4 reminders");
  const std::string body = calls[0]["body"];
  // Only the length is compared: three one-letter titles, then the ellipsis; the last five bytes
  // are comma, space and the three UTF-8 bytes of the ellipsis.
  EXPECT_EQ(body.size(), std::string("A, B, C, \u2026").size());
  EXPECT_EQ(body.substr(body.size() - 5), ", \u2026");
  // The summary has only the default action.
  EXPECT_EQ(calls[0]["actions"], json({"default", "Open"}));
}

TEST_F(HeadlessNotificationTest, TheSampleShowsAndItsActionsOnlyShowTheMainWindow) {
  NotificationBus bus("body actions");
  start(bus);
  CommandDriver driver(headless);
  EXPECT_EQ(driver.call("test_notification"), ok_line(1, "null"));
  const json calls = bus.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["summary"], "This is how reminders look");
  EXPECT_EQ(calls[0]["actions"], json({"default", "Open", "snooze", "Snooze", "done", "Done"}));
  // Done on the sample completes nothing: no event line appears, only the main window is brought
  // forward.
  bus.invoke(1, "done");
  std::vector<std::string> actions;
  for (const json& line : headless.read_until([](const json& line) { return line.value("action", "") == "focus"; })) {
    EXPECT_FALSE(line.contains("event")) << line.dump();
    if (line.contains("action") && line.value("window", "") == "main")
      actions.push_back(line["action"].get<std::string>() + " " + line["window"].get<std::string>());
  }
  EXPECT_EQ(actions, (std::vector<std::string>{"unminimize main", "show main", "focus main"}));
}

TEST_F(HeadlessNotificationTest, WithoutANotificationServerTheMainWindowGetsTheReminders) {
  NotificationBus bus(std::nullopt);
  seed({"A", "B"});
  start(bus);
  const std::vector<json> lines = until("event", "reminders");
  // Due reminders then go to the main window as one event carrying both.
  EXPECT_EQ(lines.back()["target"], "main");
  EXPECT_EQ(lines.back()["payload"].size(), 2u);
  CommandDriver driver(headless);
  // test_notification reports the missing service as an error.
  EXPECT_EQ(driver.call("test_notification"),
            error_line(1, "No notification service answered. Is a notification daemon running?"));
}

}  // namespace
}  // namespace quorvel::test
