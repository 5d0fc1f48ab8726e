// The way back of a page's call: answers made on any thread reach their view on the main thread, once, or are dropped when the view has gone.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "commands/command_call.hpp"

namespace quorvel {

// Queues a task to run on the main thread later, from any thread. False when the main thread can
// no longer be reached; the task is then dropped without running.
using PostToMain = std::function<bool(std::function<void()>)>;

// The calls one view waits on. Main thread only: it holds the view's reply handles, which only
// that thread may touch; a handle never answered is released with the table.
class PendingCalls {
 public:
  using Send = std::function<void(const CommandReply&)>;

  std::uint64_t add(Send send);
  // Sends the reply of a waiting call and forgets it; false for an id that is not waiting.
  bool complete(std::uint64_t id, const CommandReply& reply);
  std::size_t size() const { return waiting_.size(); }

 private:
  std::map<std::uint64_t, Send> waiting_;
  std::uint64_t last_id_ = 0;
};

// The responder of one call waiting in `calls`: its answer, made on any thread, is posted to the
// main thread and sent there, unless the view has gone by then. Answered once (see Responder); a
// call whose last copy goes away unanswered gets "Command {name} ended without an answer".
Responder answer_route(PostToMain post, std::weak_ptr<PendingCalls> calls, std::uint64_t id, std::string command);

}  // namespace quorvel
