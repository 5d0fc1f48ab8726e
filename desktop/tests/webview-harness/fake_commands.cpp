/*
 * Records each call the bridge hands on, under one mutex, and answers it from the reply scripted
 * for its name or with {true, "null"}, unless the name is on hold. Tests read the record through
 * calls() or calls_of() and finish held calls through take_held(). The handler captures this, so
 * the object must outlive it.
 */
#include "fake_commands.hpp"

#include <utility>

namespace quorvel::test {

void FakeCommands::answer(const std::string& name, CommandReply reply) {
  std::lock_guard lock(mutex_);
  replies_[name] = std::move(reply);
}

void FakeCommands::hold(const std::string& name) {
  std::lock_guard lock(mutex_);
  holding_[name] = true;
}

CommandHandler FakeCommands::handler() {
  return [this](CommandCall call) {
    std::lock_guard lock(mutex_);
    calls_.push_back({call.name, call.arguments, call.window});
    // A hold wins over a scripted reply: the responder is kept in held_ and the call stays
    // unanswered.
    if (holding_.contains(call.name)) {
      held_.push_back(call.responder);
      return;
    }
    const auto it = replies_.find(call.name);
    call.responder.answer(it != replies_.end() ? it->second : CommandReply{true, "null"});
  };
}

std::vector<RecordedCall> FakeCommands::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<RecordedCall> FakeCommands::calls_of(const std::string& name) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedCall> named;
  for (const auto& call : calls_) {
    if (call.name == name) named.push_back(call);
  }
  return named;
}

std::vector<Responder> FakeCommands::take_held() {
  std::lock_guard lock(mutex_);
  return std::exchange(held_, {});
}

}  // namespace quorvel::test
