// A store with three lists behind the real dispatcher, a pinned clock and UUID source, for the task command tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/clock.hpp"
#include "command_fixture.hpp"
#include "shell/shell_fixture.hpp"
#include "store/store.hpp"

namespace quorvel::test {

inline constexpr const char* kWork = "/dav.php/calendars/alice/work/";
inline constexpr const char* kHome = "/dav.php/calendars/alice/home/";
inline constexpr const char* kArchive = "/dav.php/calendars/alice/archive/";

// 2025-03-01T08:15:00Z
inline std::chrono::system_clock::time_point command_base_time() {
  using namespace std::chrono;
  return sys_days{year{2025} / 3 / 1} + hours{8} + minutes{15};
}

// A calendar object holding one VTODO; `extra` lines (each ending in CRLF) follow SUMMARY.
inline std::string todo_text(const std::string& uid, const std::string& summary, const std::string& extra = "") {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\nBEGIN:VTODO\r\nUID:" + uid +
         "\r\nSUMMARY:" + summary + "\r\n" + extra + "END:VTODO\r\nEND:VCALENDAR\r\n";
}

inline tasks_core::Store store_with_three_lists() {
  tasks_core::Store store;
  auto list = [](const char* id, const char* name, bool read_only) {
    tasks_core::TaskList made;
    made.id = id;
    made.name = name;
    made.read_only = read_only;
    return made;
  };
  store.lists = {list(kWork, "Work", false), list(kHome, "Home", false), list(kArchive, "Archive", true)};
  return store;
}

class TaskCommandTest : public ::testing::Test {
 protected:
  // The first UUID is made of the byte 0x5a (with the version and variant bits set), the next of
  // 0x5b, and so on.
  TaskCommandTest()
      : random_([this](std::uint8_t* out, std::size_t count) {
          for (std::size_t i = 0; i < count; ++i) out[i] = next_random_byte_;
          ++next_random_byte_;
          return true;
        }) {}

  // Calls a command through the dispatcher and waits for the answer.
  CommandReply call(const std::string& name, const nlohmann::json& arguments, const std::string& window = "main") {
    auto reply = call_command(shell.app, name, arguments.dump(), window);
    return reply ? *reply : CommandReply{false, "<not a command>"};
  }
  // The answer's JSON; a failed call fails the test.
  nlohmann::ordered_json ok(const std::string& name, const nlohmann::json& arguments,
                            const std::string& window = "main") {
    const CommandReply reply = call(name, arguments, window);
    EXPECT_TRUE(reply.ok) << name << ": " << reply.body;
    return reply.ok ? nlohmann::ordered_json::parse(reply.body) : nlohmann::ordered_json();
  }

  // Stores a synced object straight away, as a synchronisation would; answers its href.
  std::string seed(const char* list, const std::string& uid, const std::string& summary, const std::string& extra = "",
                   tasks_core::EntryState state = tasks_core::EntryState::Synced) {
    const std::string href = std::string(list) + uid + ".ics";
    edit([&](tasks_core::Store& store) {
      const std::string key = tasks_core::task_key(href);
      store.entries[key] =
          tasks_core::Entry{href, list, std::string("\"e-") + uid + "\"", todo_text(uid, summary, extra), state, 0};
      tasks_core::reindex_entry(store, key);
    });
    return href;
  }

  // Runs `change` on the store under its mutex.
  template <class F>
  void edit(F change) {
    auto store = shell.state().store.lock();
    change(*store);
  }
  tasks_core::Store store_copy() {
    auto store = shell.state().store.lock();
    return *store;
  }
  std::uint64_t revision() { return store_copy().revision; }
  std::optional<tasks_core::Entry> entry(const std::string& href) {
    const tasks_core::Store store = store_copy();
    auto it = store.entries.find(tasks_core::task_key(href));
    if (it == store.entries.end()) return std::nullopt;
    return it->second;
  }
  std::optional<tasks_core::Task> task(const std::string& href) {
    const tasks_core::Store store = store_copy();
    const tasks_core::Task* found = store.tasks.find(tasks_core::task_key(href));
    if (found == nullptr) return std::nullopt;
    return *found;
  }
  // One event sent to the pages.
  struct SentEvent {
    std::string name;
    std::string target;
    nlohmann::ordered_json payload;
  };
  // The events sent so far, in order, as the fake shell recorded them ("event NAME -> TARGET JSON").
  std::vector<SentEvent> events() const {
    std::vector<SentEvent> out;
    for (const std::string& action : shell.fake->actions()) {
      if (action.rfind("event ", 0) != 0) continue;
      const std::size_t arrow = action.find(" -> ");
      const std::size_t space = action.find(' ', arrow + 4);
      out.push_back({action.substr(6, arrow - 6), action.substr(arrow + 4, space - arrow - 4),
                     nlohmann::ordered_json::parse(action.substr(space + 1))});
    }
    return out;
  }
  std::vector<SentEvent> events_named(const std::string& name) const {
    std::vector<SentEvent> out;
    for (SentEvent& event : events()) {
      if (event.name == name) out.push_back(std::move(event));
    }
    return out;
  }
  void clear_events() { shell.fake->clear_calls(); }
  // How often local_change announced the status so far.
  std::size_t announcements() const { return events_named("sync-status").size(); }

  tasks_core::ScopedClock clock{command_base_time()};
  std::uint8_t next_random_byte_ = 0x5a;
  tasks_core::ScopedRandom random_;
  ShellFixture shell;
  AppState& state_ = shell.register_state({}, {}, store_with_three_lists());
};

}  // namespace quorvel::test
