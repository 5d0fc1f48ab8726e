#include "bridge/pending_calls.hpp"

#include <atomic>
#include <utility>

#include "trace/call_trace.hpp"

namespace quorvel {

std::uint64_t PendingCalls::add(Send send) {
  const std::uint64_t id = ++last_id_;
  waiting_.emplace(id, std::move(send));
  return id;
}

bool PendingCalls::complete(std::uint64_t id, const BridgeReply& reply) {
  const auto it = waiting_.find(id);
  if (it == waiting_.end()) return false;
  Send send = std::move(it->second);
  waiting_.erase(it);
  send(reply);
  return true;
}

struct AnswerRoute::Shared {
  PostToMain post;
  std::weak_ptr<PendingCalls> calls;
  std::uint64_t id = 0;
  std::string command;
  std::atomic<bool> answered{false};

  void deliver(BridgeReply reply) {
    trace_hop("answer posted");
    post([calls = calls, id = id, reply = std::move(reply)] {
      if (auto table = calls.lock()) table->complete(id, reply);
    });
  }

  ~Shared() {
    if (!answered.load()) deliver({false, "Command " + command + " ended without an answer"});
  }
};

AnswerRoute::AnswerRoute(PostToMain post, std::weak_ptr<PendingCalls> calls, std::uint64_t id, std::string command)
    : shared_(std::make_shared<Shared>()) {
  shared_->post = std::move(post);
  shared_->calls = std::move(calls);
  shared_->id = id;
  shared_->command = std::move(command);
}

bool AnswerRoute::answer(BridgeReply reply) const {
  if (shared_->answered.exchange(true)) return false;
  shared_->deliver(std::move(reply));
  return true;
}

}  // namespace quorvel
