// Calling commands in tests: a responder whose answers are kept, and a call that waits for its answer.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "commands/command_call.hpp"
#include "commands/dispatcher.hpp"
#include "shell/shell_fixture.hpp"

namespace quorvel {

inline void PrintTo(const CommandReply& reply, std::ostream* out) {
  *out << (reply.ok ? "ok " : "error ") << reply.body;
}

}  // namespace quorvel

namespace quorvel::test {

// Keeps every answer delivered to its responders.
class Answers {
 public:
  Responder responder(std::string command = "test") {
    return Responder(std::move(command), [this](CommandReply reply) {
      std::lock_guard lock(mutex_);
      replies_.push_back(std::move(reply));
      changed_.notify_all();
    });
  }

  // Waits until `count` answers arrived; false after ten seconds.
  bool wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return replies_.size() >= count; });
  }

  std::vector<CommandReply> replies() const {
    std::lock_guard lock(mutex_);
    return replies_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<CommandReply> replies_;
};

// Dispatches one call and waits for its answer; none when the name is not a command.
inline std::optional<CommandReply> call_command(const ShellApp& app, const std::string& name,
                                                const std::string& arguments, const std::string& window = "main") {
  Answers answers;
  CommandCall call{name, arguments, window, answers.responder(name)};
  if (!dispatch_command(app, call)) return std::nullopt;
  call = {};  // a task holds its own copy of the call
  if (!answers.wait_for(1)) {
    ADD_FAILURE() << name << " was not answered";
    return CommandReply{false, "<no answer>"};
  }
  return answers.replies().front();
}

// A shell over FakeShell with a registered state, its data folder not yet created.
class CommandFixture : public ShellFixture {
 public:
  explicit CommandFixture(tasks_core::Settings settings = {}) { register_state({}, std::move(settings)); }

  std::optional<CommandReply> call(const std::string& name, const std::string& arguments = "{}",
                                   const std::string& window = "main") {
    return call_command(app, name, arguments, window);
  }

  // The events sent so far.
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const std::string& action : fake->actions()) {
      if (action.rfind("event ", 0) == 0) out.push_back(action);
    }
    return out;
  }
};

}  // namespace quorvel::test
