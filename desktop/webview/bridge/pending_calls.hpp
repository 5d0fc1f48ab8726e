// The way back of a page's call: answers made on any thread reach their view on the main thread, once, or are dropped when the view has gone.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace quorvel {

// A call's answer: the result's JSON text, or the error text the page's promise rejects with.
struct BridgeReply {
  bool ok = false;
  std::string body;

  bool operator==(const BridgeReply&) const = default;
};

// Queues a task to run on the main thread later, from any thread. False when the main thread can
// no longer be reached; the task is then dropped without running.
using PostToMain = std::function<bool(std::function<void()>)>;

// The calls one view waits on. Main thread only: it holds the view's reply handles, which only
// that thread may touch; a handle never answered is released with the table.
class PendingCalls {
 public:
  using Send = std::function<void(const BridgeReply&)>;

  std::uint64_t add(Send send);
  // Sends the reply of a waiting call and forgets it; false for an id that is not waiting.
  bool complete(std::uint64_t id, const BridgeReply& reply);
  std::size_t size() const { return waiting_.size(); }

 private:
  std::map<std::uint64_t, Send> waiting_;
  std::uint64_t last_id_ = 0;
};

// The route of one call's answer. Copies may travel to and be answered on any thread: the first
// answer is posted to the main thread and sent there, unless the view has gone by then; later
// answers are dropped. When the last copy goes away unanswered, the page gets the error
// "Command {name} ended without an answer", so that its promise never hangs.
class AnswerRoute {
 public:
  AnswerRoute(PostToMain post, std::weak_ptr<PendingCalls> calls, std::uint64_t id, std::string command);

  // True when this answer is the call's first.
  bool answer(BridgeReply reply) const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace quorvel
