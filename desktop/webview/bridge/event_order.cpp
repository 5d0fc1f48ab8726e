#include "bridge/event_order.hpp"

#include <utility>

namespace quorvel {
namespace {

// The order the calling thread gathers for, while it does.
thread_local const EventOrder* gathering_for = nullptr;

}  // namespace

EventOrder::EventOrder(PostToMain post, std::function<void()> flush)
    : post_(std::move(post)), flush_(std::move(flush)) {}

bool EventOrder::post_flush(Pending& pending) {
  pending.held_by = std::thread::id();
  return post_(flush_);
}

// A batch held back is always the newest: whatever is emitted or posted after it sends it first.
bool EventOrder::send_held_back() {
  if (pending_.empty() || pending_.back().held_by == std::thread::id()) return true;
  return post_flush(pending_.back());
}

bool EventOrder::emit(Event event) {
  std::lock_guard lock(mutex_);
  const std::thread::id self = std::this_thread::get_id();
  bool ok = true;
  if (!pending_.empty() && pending_.back().held_by != self) ok = send_held_back();
  if (!pending_.empty() && pending_.back().open) {
    pending_.back().batch.events.push_back(std::move(event));
    return ok;
  }
  Pending& opened = pending_.emplace_back();
  opened.batch.events.push_back(std::move(event));
  if (gathering_for == this) {
    opened.held_by = self;
    return ok;
  }
  return post_flush(opened) && ok;
}

bool EventOrder::post_answer(std::string view, std::function<void()> send) {
  std::lock_guard lock(mutex_);
  if (!pending_.empty() && pending_.back().held_by == std::this_thread::get_id()) {
    Pending& held = pending_.back();
    held.batch.answer = Answer{std::move(view), std::move(send)};
    held.open = false;
    return post_flush(held);
  }
  const bool ok = send_held_back();
  if (!pending_.empty()) pending_.back().open = false;  // later events must not overtake the answer
  return post_(std::move(send)) && ok;
}

std::shared_ptr<void> EventOrder::gather() {
  if (gathering_for != nullptr) return nullptr;  // an outer gathering goes on
  gathering_for = this;
  struct Gathering {
    std::shared_ptr<EventOrder> order;
    std::thread::id thread = std::this_thread::get_id();
    ~Gathering() {
      if (std::this_thread::get_id() == thread) gathering_for = nullptr;
      order->end_gathering(thread);
    }
  };
  return std::shared_ptr<Gathering>(new Gathering{shared_from_this()});
}

void EventOrder::end_gathering(std::thread::id thread) {
  std::lock_guard lock(mutex_);
  if (!pending_.empty() && pending_.back().held_by == thread) post_flush(pending_.back());
}

EventOrder::Batch EventOrder::take_oldest() {
  std::lock_guard lock(mutex_);
  if (pending_.empty()) return {};
  Batch batch = std::move(pending_.front().batch);
  pending_.pop_front();
  return batch;
}

}  // namespace quorvel
