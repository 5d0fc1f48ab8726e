// When a page's web process ends on its own (a crash, the memory limit): load the page again, unless it has ended that way too often lately.
#pragma once

#include <chrono>
#include <deque>

namespace quorvel {

class CrashGuard {
 public:
  using Clock = std::chrono::steady_clock;
  // A page loaded again this many times within the span and ending once more is given up.
  static constexpr int kReloads = 2;
  static constexpr Clock::duration kSpan = std::chrono::minutes(2);

  enum class Next { Reload, GiveUp };

  // A crash at `now`: reload, or give up once kReloads reloads within kSpan have not helped.
  // After GiveUp the guard keeps answering GiveUp.
  Next on_crash(Clock::time_point now);

 private:
  std::deque<Clock::time_point> reloads_;
  bool given_up_ = false;
};

}  // namespace quorvel
