#include "commands/command_call.hpp"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "base/log.hpp"

namespace quorvel {

namespace {

void deliver_guarded(const std::string& command, const Responder::Deliver& deliver, CommandReply reply) {
  if (!deliver) return;
  try {
    deliver(std::move(reply));
  } catch (const std::exception& e) {
    tasks_core::log_error(tasks_core::log_target::app, "answering {} failed: {}", command, e.what());
  } catch (...) {
    tasks_core::log_error(tasks_core::log_target::app, "answering {} failed", command);
  }
}

}  // namespace

std::string unanswered_message(std::string_view command) {
  return fmt::format("Command {} ended without an answer", command);
}

Responder::Responder(std::string command, Deliver deliver) : shared_(std::make_shared<Shared>()) {
  shared_->command = std::move(command);
  shared_->deliver = std::move(deliver);
}

Responder::Shared::~Shared() {
  if (answered.exchange(true)) return;
  deliver_guarded(command, deliver, {false, unanswered_message(command)});
}

bool Responder::answer(CommandReply reply) const {
  if (!shared_) return false;
  if (shared_->answered.exchange(true)) {
    tasks_core::log_warn(tasks_core::log_target::app, "a second answer to {} was dropped", shared_->command);
    return false;
  }
  deliver_guarded(shared_->command, shared_->deliver, std::move(reply));
  return true;
}

bool Responder::answered() const { return shared_ && shared_->answered.load(); }

}  // namespace quorvel
