// The faults a test proxy can put between the program and the real server: an answer lost after the
// server applied the request, a precondition failure or an outage answered in the server's place,
// a slow forward, an answer cut short, a connection closed before the server had the request, the
// server gone away for seconds with every open connection cut, and a request held unanswered.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scripted_http_server.hpp"

namespace quorvel::test {

// How long a slow request waits before it is forwarded.
inline constexpr std::chrono::milliseconds kSlowForward{1500};
// How long a held request waits unanswered before its connection is closed.
inline constexpr std::chrono::milliseconds kHeldUnanswered{4000};
// The shortest and longest time the server stays away (FaultKind::Away) in the random faults.
inline constexpr std::chrono::milliseconds kAwayShortest{1000};
inline constexpr std::chrono::milliseconds kAwayLongest{3000};

enum class FaultKind : std::uint8_t {
  Dropped,      // forwarded and applied, then the connection closed before any answer byte
  Refused412,   // answered 412 by the proxy; never reaches the server
  Slow,         // forwarded after kSlowForward
  Unavailable,  // answered 503 by the proxy; never reaches the server
  Truncated,    // forwarded and applied, then the answer cut short and the connection closed
  Cut,          // the connection closed before the server answers; never reaches the server
  Away,         // the server goes away mid-request: nothing listens and every open connection is cut
                // for the decision's delay; the request never reaches the server
  Held,         // held unanswered for kHeldUnanswered, then the connection closed; never reaches the server
};

// What the proxy does with one request: wait, run `while_held` (the test's own action while the
// request is under way), then `kind`'s treatment. A decision without a kind only waits and runs.
struct FaultDecision {
  std::optional<FaultKind> kind;
  std::chrono::milliseconds delay{0};
  std::function<void()> while_held;
};

inline FaultDecision fault(FaultKind kind) {
  FaultDecision decision;
  decision.kind = kind;
  if (kind == FaultKind::Slow) decision.delay = kSlowForward;
  if (kind == FaultKind::Held) decision.delay = kHeldUnanswered;
  if (kind == FaultKind::Away) decision.delay = kAwayShortest;
  return decision;
}

// The text of a whole answer as the scripted server would send it, with its Content-Length.
inline std::string answer_text(const tasks_core::test::ScriptedReply& reply) {
  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
  for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
  out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n";
  return out + reply.body;
}

// The answer cut short: with a body, the header whole and half the body (the Content-Length still
// announces all of it); without one, half of the header block.
inline tasks_core::test::ScriptedReply truncated(const tasks_core::test::ScriptedReply& reply) {
  using tasks_core::test::ScriptedReply;
  const std::string whole = answer_text(reply);
  const std::size_t cut =
      reply.body.size() >= 2 ? whole.size() - reply.body.size() / 2 - 1 : whole.find("\r\n\r\n") / 2;
  return ScriptedReply::with(ScriptedReply::Action::Raw, whole.substr(0, cut));
}

inline std::string_view fault_name(FaultKind kind) {
  switch (kind) {
    case FaultKind::Dropped:
      return "dropped";
    case FaultKind::Refused412:
      return "412";
    case FaultKind::Slow:
      return "slow";
    case FaultKind::Unavailable:
      return "503";
    case FaultKind::Truncated:
      return "truncated";
    case FaultKind::Cut:
      return "cut";
    case FaultKind::Away:
      return "away";
    case FaultKind::Held:
      return "held";
  }
  return "?";
}

// Random faults at the given rates (each between 0 and 1, summing to at most 1), drawn from a seeded
// generator: every request may meet 503, a dropped or a truncated answer or a slow forward; a
// precondition failure is put only on PUT and DELETE. Thread-safe.
class RandomFaults {
 public:
  struct Rates {
    double unavailable = 0;
    double dropped = 0;
    double truncated = 0;
    double refused_412 = 0;
    double slow = 0;
    double cut = 0;
    double away = 0;
    double held = 0;
  };

  RandomFaults(std::uint64_t seed, Rates rates) : random_(seed), rates_(rates) {}

  void set_enabled(bool enabled) {
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
  }

  FaultDecision decide(const tasks_core::test::ServedRequest& request) {
    std::lock_guard lock(mutex_);
    if (!enabled_) return {};
    const double draw = std::uniform_real_distribution<double>(0.0, 1.0)(random_);
    const bool write = request.method == "PUT" || request.method == "DELETE";
    double edge = 0;
    for (auto [rate, kind] :
         {std::pair{rates_.unavailable, FaultKind::Unavailable}, std::pair{rates_.dropped, FaultKind::Dropped},
          std::pair{rates_.truncated, FaultKind::Truncated},
          std::pair{write ? rates_.refused_412 : 0.0, FaultKind::Refused412}, std::pair{rates_.slow, FaultKind::Slow},
          std::pair{rates_.cut, FaultKind::Cut}, std::pair{rates_.away, FaultKind::Away},
          std::pair{rates_.held, FaultKind::Held}}) {
      edge += rate;
      if (draw < edge) {
        ++counts_[static_cast<std::size_t>(kind)];
        log_.push_back(std::string(fault_name(kind)) + " " + request.method + " " + request.target);
        FaultDecision decision = fault(kind);
        if (kind == FaultKind::Away) {
          decision.delay = std::chrono::milliseconds(
              std::uniform_int_distribution<std::int64_t>(kAwayShortest.count(), kAwayLongest.count())(random_));
        }
        return decision;
      }
    }
    return {};
  }

  // Every fault put on a request so far: "KIND METHOD TARGET", in order.
  std::vector<std::string> log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }

  // How many faults of the kind were put on requests so far.
  std::size_t count(FaultKind kind) const {
    std::lock_guard lock(mutex_);
    return counts_[static_cast<std::size_t>(kind)];
  }

 private:
  mutable std::mutex mutex_;
  std::mt19937_64 random_;
  Rates rates_;
  bool enabled_ = true;
  std::array<std::size_t, 8> counts_{};
  std::vector<std::string> log_;
};

}  // namespace quorvel::test
