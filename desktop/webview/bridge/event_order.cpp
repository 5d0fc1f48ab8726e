#include "bridge/event_order.hpp"

#include <utility>

namespace quorvel {

bool EventOrder::hold(Event event) {
  std::lock_guard lock(mutex_);
  if (batches_.empty() || batches_.back().posted_as != posts_) batches_.push_back({++posts_, {}});
  batches_.back().events.push_back(std::move(event));
  return batches_.back().events.size() == 1;
}

void EventOrder::count_post() {
  std::lock_guard lock(mutex_);
  ++posts_;
}

EventOrder::Batch EventOrder::take_oldest() {
  std::lock_guard lock(mutex_);
  if (batches_.empty()) return {};
  Batch batch = std::move(batches_.front());
  batches_.pop_front();
  return batch;
}

}  // namespace quorvel
