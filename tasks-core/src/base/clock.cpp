/*
 * Serves the current time, the local time zone and random bytes through process-wide hooks that
 * tests can swap. now() and random_bytes() call the installed hook under g_seam_mutex, or fall
 * back to the system clock and the operating system's generator when none is set. Each Scoped
 * class saves the hook in force when it is built and puts it back when it is destroyed, so nested
 * scopes restore correctly only when they end in reverse order of creation.
 */
#include "base/clock.hpp"

#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include <date/tz.h>

namespace tasks_core {

namespace {

// One mutex covers both hooks, and now() and random_bytes() call the hook while holding it, so a
// hook must not call either of them itself (std::mutex is not recursive).
std::mutex g_seam_mutex;
std::function<std::chrono::system_clock::time_point()> g_clock;  // guarded by g_seam_mutex
std::function<bool(std::uint8_t*, std::size_t)> g_random;        // guarded by g_seam_mutex
std::atomic<const date::time_zone*> g_zone_override{nullptr};

// The machine's zone setting, read again at most once a second: reading it is a file-system call,
// and an edit asks for the zone many times.
std::mutex g_machine_zone_mutex;
const date::time_zone* g_machine_zone = nullptr;                 // guarded by g_machine_zone_mutex
std::chrono::steady_clock::time_point g_machine_zone_read_at{};  // guarded by g_machine_zone_mutex

const date::time_zone* machine_zone() {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(g_machine_zone_mutex);
  // A cached zone is reused for one second. A null result never passes the non-null check, so a
  // failed lookup is retried on every call.
  if (g_machine_zone != nullptr && now - g_machine_zone_read_at < std::chrono::seconds(1)) return g_machine_zone;
  const date::time_zone* zone = nullptr;
  try {
    // current_zone throws when the machine's setting cannot be resolved; the zone then stays null
    // and local_zone() falls through to UTC.
    zone = date::current_zone();
  } catch (const std::exception&) {
  }
  g_machine_zone = zone;
  g_machine_zone_read_at = now;
  return zone;
}

bool os_random(std::uint8_t* out, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    // getrandom may return fewer bytes than asked, so the loop adds up partial reads. A signal
    // interruption retries; any other error leaves the loop for the device fallback.
    ssize_t n = getrandom(out + done, count - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (done == count) return true;
  // Fall back to the device when the system call is not available.
  std::FILE* f = std::fopen("/dev/urandom", "rb");
  if (!f) return false;
  // The fallback refills the whole buffer from its start, discarding any partial system-call
  // bytes.
  std::size_t got = std::fread(out, 1, count, f);
  std::fclose(f);
  return got == count;
}

// A clock that answers the time held in `fixed`.
std::function<std::chrono::system_clock::time_point()> fixed_clock(
    std::shared_ptr<std::chrono::system_clock::time_point> fixed) {
  // The lambda holds the shared pointer, so later writes to *fixed by set() and advance() change
  // what this clock answers.
  return [fixed] { return *fixed; };
}

}  // namespace

std::chrono::system_clock::time_point now() {
  {
    std::lock_guard lock(g_seam_mutex);
    if (g_clock) return g_clock();
  }
  return std::chrono::system_clock::now();
}

const date::time_zone* find_zone(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return nullptr;
  // The zone folder's "localtime" entry is the machine's own setting, not a zone name.
  if (name == "localtime") return nullptr;
  try {
    // locate_zone throws for an unknown name; that becomes null.
    return date::locate_zone(name);
  } catch (const std::exception&) {
    return nullptr;
  }
}

const date::time_zone* local_zone() {
  if (const date::time_zone* z = g_zone_override.load()) return z;
  if (const char* tz = std::getenv("TZ"); tz && *tz) {
    std::string name(tz);
    // A leading colon is dropped (":Europe/Paris" becomes "Europe/Paris"). A value that names no
    // database zone falls through to the machine's zone.
    if (name[0] == ':') name.erase(0, 1);
    if (const date::time_zone* z = find_zone(name)) return z;
  }
  if (const date::time_zone* z = machine_zone()) return z;
  if (const date::time_zone* z = find_zone("Etc/UTC")) return z;
  return find_zone("UTC");
}

bool random_bytes(std::uint8_t* out, std::size_t count) {
  {
    std::lock_guard lock(g_seam_mutex);
    if (g_random) return g_random(out, count);
  }
  return os_random(out, count);
}

std::string uuid_v4(bool upper) {
  std::array<std::uint8_t, 16> b{};
  if (!random_bytes(b.data(), b.size())) return {};
  // Byte 6's high nibble becomes 4 (the version) and byte 8's top two bits become 10 (the
  // variant).
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    // Dashes go before bytes 4, 6, 8 and 10, giving 8-4-4-4-12 groups: 32 hex digits plus 4 dashes
    // make the 36 reserved characters.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(digits[b[i] >> 4]);
    out.push_back(digits[b[i] & 0x0F]);
  }
  return out;
}

ScopedClock::ScopedClock(std::chrono::system_clock::time_point fixed)
    : fixed_(std::make_shared<std::chrono::system_clock::time_point>(fixed)) {
  std::lock_guard lock(g_seam_mutex);
  previous_ = g_clock;
  g_clock = fixed_clock(fixed_);
}

ScopedClock::ScopedClock(std::function<std::chrono::system_clock::time_point()> source)
    : fixed_(std::make_shared<std::chrono::system_clock::time_point>()) {
  std::lock_guard lock(g_seam_mutex);
  previous_ = g_clock;
  g_clock = std::move(source);
}

ScopedClock::~ScopedClock() {
  std::lock_guard lock(g_seam_mutex);
  // An empty saved hook brings back the system clock.
  g_clock = std::move(previous_);
}

void ScopedClock::set(std::chrono::system_clock::time_point fixed) {
  std::lock_guard lock(g_seam_mutex);
  *fixed_ = fixed;
  g_clock = fixed_clock(fixed_);
}

void ScopedClock::advance(std::chrono::system_clock::duration by) {
  std::lock_guard lock(g_seam_mutex);
  *fixed_ = (g_clock ? g_clock() : std::chrono::system_clock::now()) + by;
  g_clock = fixed_clock(fixed_);
}

ScopedLocalZone::ScopedLocalZone(const std::string& zone_name) : previous_(g_zone_override.load()) {
  const date::time_zone* z = find_zone(zone_name);
  // When this throws, the destructor never runs and the override stays as it was.
  if (!z) throw std::invalid_argument("unknown time zone: " + zone_name);
  g_zone_override.store(z);
}

ScopedLocalZone::~ScopedLocalZone() { g_zone_override.store(previous_); }

ScopedRandom::ScopedRandom(std::function<bool(std::uint8_t*, std::size_t)> source) {
  std::lock_guard lock(g_seam_mutex);
  previous_ = g_random;
  g_random = std::move(source);
}

ScopedRandom::~ScopedRandom() {
  std::lock_guard lock(g_seam_mutex);
  g_random = std::move(previous_);
}

}  // namespace tasks_core
