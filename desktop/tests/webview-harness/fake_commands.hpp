// A stand-in for the command dispatcher: records every call the bridge hands on and answers it as the test scripted.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bridge/bridge.hpp"

namespace quorvel::test {

struct RecordedCall {
  std::string name;
  std::string arguments;
  std::string window;
};

class FakeCommands {
 public:
  // Answers every later call of `name` with this reply, at once.
  void answer(const std::string& name, CommandReply reply);
  // Keeps the calls of `name` unanswered; held() hands out their routes.
  void hold(const std::string& name);

  CommandHandler handler();
  std::vector<RecordedCall> calls() const;
  std::vector<RecordedCall> calls_of(const std::string& name) const;
  std::vector<Responder> take_held();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, CommandReply> replies_;
  std::map<std::string, bool> holding_;
  std::vector<RecordedCall> calls_;
  std::vector<Responder> held_;
};

}  // namespace quorvel::test
