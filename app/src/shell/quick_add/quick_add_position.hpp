// Where the quick-add box goes on a monitor: centred across, 28 % of the free height down.
#pragma once

#include <cstdint>

#include "shell/shell_port.hpp"

namespace quorvel {

// The box's size in logical pixels.
inline constexpr double kQuickAddWidth = 640;
inline constexpr double kQuickAddHeight = 132;
// The share of the monitor's free height left above the box.
inline constexpr double kQuickAddTopShare = 0.28;

// Truncates toward zero into the 32-bit range: values beyond it give its ends, not-a-number 0.
std::int32_t saturating_trunc(double value);

// The box's top-left corner in physical pixels: box width 640 × scale and height 132 × scale, each
// truncated (saturating_trunc); left = x + (width − box width) / 2 with the division truncating
// toward zero; top = y + trunc((height − box height) × 0.28), the product in floating point. A
// result beyond the 32-bit range gives its end.
ScreenPoint quick_add_position(const Monitor& monitor);

}  // namespace quorvel
