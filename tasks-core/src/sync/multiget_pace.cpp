/*
 * Tracks the number of multigets at once: answered raises it after a full round of good answers
 * and lowers it after a slow one, busy halves it. Only an answer sent since the last slow-down can
 * lower it again.
 */
#include "sync/multiget_pace.hpp"

#include <algorithm>

namespace tasks_core {

MultigetPace::MultigetPace(const MultigetPacing& pacing)
    : first_(std::clamp<std::size_t>(pacing.first, 1, std::max<std::size_t>(pacing.most, 1))),
      most_(std::max<std::size_t>(pacing.most, 1)),
      slow_factor_(pacing.slow_factor),
      limit_(first_) {}

void MultigetPace::answered(Duration took, std::size_t hrefs, std::uint64_t sent_in) {
  const double per_href =
      std::chrono::duration<double>(took).count() / static_cast<double>(std::max<std::size_t>(hrefs, 1));
  if (!fastest_ || per_href < *fastest_) fastest_ = per_href;
  if (per_href > slow_factor_ * *fastest_) {
    if (sent_in == slowdowns_) slow_down(limit_ > first_ ? limit_ - 1 : limit_);
    return;
  }
  if (++good_in_round_ < limit_) return;
  good_in_round_ = 0;
  // Before any slow-down a round doubles the number (4 to 8); after one it adds one, never past
  // most.
  limit_ = std::min(slowdowns_ == 0 ? limit_ * 2 : limit_ + 1, most_);
}

void MultigetPace::busy(std::uint64_t sent_in) {
  if (sent_in == slowdowns_) slow_down(limit_ / 2);
  good_in_round_ = 0;
}

void MultigetPace::slow_down(std::size_t to) {
  ++slowdowns_;
  good_in_round_ = 0;
  limit_ = std::max<std::size_t>(to, 1);
}

}  // namespace tasks_core
