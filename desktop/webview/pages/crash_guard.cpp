/*
 * Keeps recent reload times in a sliding window to choose between reloading a crashed page and
 * giving it up for good.
 */
#include "pages/crash_guard.hpp"

namespace quorvel {

CrashGuard::Next CrashGuard::on_crash(Clock::time_point now) {
  while (!reloads_.empty() && now - reloads_.front() >= kSpan) reloads_.pop_front();
  if (given_up_ || reloads_.size() >= static_cast<std::size_t>(kReloads)) {
    given_up_ = true;
    return Next::GiveUp;
  }
  reloads_.push_back(now);
  return Next::Reload;
}

}  // namespace quorvel
