// The faults a test proxy can put between the program and the real server: an answer lost after the
// server applied the request, a precondition failure or an outage answered in the server's place,
// a slow forward, and an answer cut short.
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

enum class FaultKind : std::uint8_t {
  Dropped,      // forwarded and applied, then the connection closed before any answer byte
  Refused412,   // answered 412 by the proxy; never reaches the server
  Slow,         // forwarded after kSlowForward
  Unavailable,  // answered 503 by the proxy; never reaches the server
  Truncated,    // forwarded and applied, then the answer cut short and the connection closed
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
          std::pair{write ? rates_.refused_412 : 0.0, FaultKind::Refused412},
          std::pair{rates_.slow, FaultKind::Slow}}) {
      edge += rate;
      if (draw < edge) {
        ++counts_[static_cast<std::size_t>(kind)];
        log_.push_back(std::string(fault_name(kind)) + " " + request.method + " " + request.target);
        return fault(kind);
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
  std::array<std::size_t, 5> counts_{};
  std::vector<std::string> log_;
};

}  // namespace quorvel::test
