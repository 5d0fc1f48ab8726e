// Seams for "now", the local time zone and random UUIDs, so that tests can pin all three.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace date {
class time_zone;
}

namespace tasks_core {

// The current time. Tests replace it with ScopedClock.
std::chrono::system_clock::time_point now();

// The local time zone: a test override, then the TZ variable when it names a zone of the
// database, then the system's zone (its setting read again at most once a second), then UTC.
// Never null.
const date::time_zone* local_zone();

// Looks a zone up by its database name only (never as a path); null when unknown.
const date::time_zone* find_zone(const std::string& name);

// `count` random bytes from the operating system's secure generator, or the test override.
// Returns false when no random source works.
bool random_bytes(std::uint8_t* out, std::size_t count);

// A random (version 4) UUID in its 8-4-4-4-12 hex form; upper-case letters when `upper`.
// Empty when no random source works.
std::string uuid_v4(bool upper);

// Test seams. Each lives for its scope and restores the previous setting, nested ones included;
// not for production use.
class ScopedClock {
 public:
  explicit ScopedClock(std::chrono::system_clock::time_point fixed);
  explicit ScopedClock(std::function<std::chrono::system_clock::time_point()> source);
  ~ScopedClock();
  // Fix this clock's time (to `fixed`, or to now() moved by `by`) and make it the one in force.
  void set(std::chrono::system_clock::time_point fixed);
  void advance(std::chrono::system_clock::duration by);
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  std::function<std::chrono::system_clock::time_point()> previous_;
  // This clock's own fixed time: a clock nested inside it has its own, so this one's survives.
  std::shared_ptr<std::chrono::system_clock::time_point> fixed_;
};

class ScopedLocalZone {
 public:
  explicit ScopedLocalZone(const std::string& zone_name);  // must name a database zone
  ~ScopedLocalZone();
  ScopedLocalZone(const ScopedLocalZone&) = delete;
  ScopedLocalZone& operator=(const ScopedLocalZone&) = delete;

 private:
  const date::time_zone* previous_;
};

class ScopedRandom {
 public:
  // Bytes are produced by `source` in place of the operating system's generator.
  explicit ScopedRandom(std::function<bool(std::uint8_t*, std::size_t)> source);
  ~ScopedRandom();
  ScopedRandom(const ScopedRandom&) = delete;
  ScopedRandom& operator=(const ScopedRandom&) = delete;

 private:
  std::function<bool(std::uint8_t*, std::size_t)> previous_;
};

}  // namespace tasks_core
