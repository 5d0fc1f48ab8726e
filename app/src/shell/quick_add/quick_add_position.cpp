/*
 * Computes the box's top-left corner from a monitor's position, size and scale. Every intermediate
 * value is kept in 64-bit integers or doubles, and only the final values are saturated into the
 * 32-bit range.
 */
#include "shell/quick_add/quick_add_position.hpp"

#include <cmath>
#include <limits>

namespace quorvel {

namespace {

// The 32-bit ends are held as 64-bit values so that clamp32 and saturating_trunc can compare wider
// values against them.
constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();

std::int32_t clamp32(std::int64_t value) {
  return static_cast<std::int32_t>(value < kMin ? kMin : (value > kMax ? kMax : value));
}

}  // namespace

std::int32_t saturating_trunc(double value) {
  if (std::isnan(value)) return 0;
  // The range check is done in double before any cast, because casting a double outside the int32
  // range is undefined behaviour; for example, 3e9 returns kMax here.
  if (value <= static_cast<double>(kMin)) return static_cast<std::int32_t>(kMin);
  if (value >= static_cast<double>(kMax)) return static_cast<std::int32_t>(kMax);
  return static_cast<std::int32_t>(value);  // converts toward zero
}

ScreenPoint quick_add_position(const Monitor& monitor) {
  // Example: at scale 1.5 the box is 960 × 198; on a 2560 × 1440 monitor at (0, 0), left is (2560
  // − 960) / 2 = 800 and top is trunc(1242 × 0.28) = trunc(347.76) = 347.
  const std::int64_t box_width = saturating_trunc(kQuickAddWidth * monitor.scale);
  const std::int64_t box_height = saturating_trunc(kQuickAddHeight * monitor.scale);
  // 64-bit arithmetic: neither the differences nor the sums can overflow it.
  const std::int64_t left = monitor.position.x + (static_cast<std::int64_t>(monitor.width) - box_width) / 2;
  // This goes negative when the box is taller than the monitor; truncation toward zero then places
  // the top slightly above the monitor's top (free height −32 gives −8.96, so −8).
  const double free_height = static_cast<double>(static_cast<std::int64_t>(monitor.height) - box_height);
  const std::int64_t top =
      monitor.position.y + static_cast<std::int64_t>(saturating_trunc(free_height * kQuickAddTopShare));
  return {clamp32(left), clamp32(top)};
}

}  // namespace quorvel
