#include "bridge/pending_calls.hpp"

#include <utility>

#include "trace/call_trace.hpp"

namespace quorvel {

std::uint64_t PendingCalls::add(Send send) {
  const std::uint64_t id = ++last_id_;
  waiting_.emplace(id, std::move(send));
  return id;
}

bool PendingCalls::complete(std::uint64_t id, const CommandReply& reply) {
  const auto it = waiting_.find(id);
  if (it == waiting_.end()) return false;
  Send send = std::move(it->second);
  waiting_.erase(it);
  send(reply);
  return true;
}

Responder answer_route(PostToMain post, std::weak_ptr<PendingCalls> calls, std::uint64_t id, std::string command) {
  return Responder(std::move(command), [post = std::move(post), calls = std::move(calls), id](CommandReply reply) {
    trace_hop("answer posted");
    post([calls, id, reply = std::move(reply)] {
      if (auto table = calls.lock()) table->complete(id, reply);
    });
  });
}

}  // namespace quorvel
