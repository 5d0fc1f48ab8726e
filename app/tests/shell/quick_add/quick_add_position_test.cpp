#include "shell/quick_add/quick_add_position.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvel {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(QuickAddPositionTest, SaturatingTruncation) {
  const std::pair<double, std::int32_t> cases[] = {
      {347.76, 347},        {-347.76, -347},       {0.0, 0},
      {std::nan(""), 0},    {1e300, kMax},         {-1e300, kMin},
      {2147483647.9, kMax}, {-2147483648.9, kMin}, {std::numeric_limits<double>::infinity(), kMax},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(saturating_trunc(value), expected) << value;
}

struct Placement {
  Monitor monitor;
  ScreenPoint expected;
};

TEST(QuickAddPositionTest, CentredAcrossAndTwentyEightPercentDown) {
  const Placement cases[] = {
      // box 960 × 198: (2560 − 960) / 2 = 800, (1440 − 198) × 0.28 = 347.76
      {{{0, 0}, 2560, 1440, 1.5}, {800, 347}},
      {{{0, 0}, 1920, 1080, 1.0}, {640, 265}},
      // a monitor left of and above the primary one
      {{{-1920, -200}, 1920, 1080, 1.0}, {-1280, 65}},
      // a monitor narrower than the box: the division truncates toward zero, not down
      {{{0, 0}, 101, 100, 1.0}, {-269, -8}},
      // not-a-number scale: a box of 0 × 0
      {{{10, 20}, 1000, 1000, std::nan("")}, {510, 300}},
      // a scale too large for 32 bits: the box saturates
      {{{0, 0}, 2560, 1440, 1e12}, {-1073740543, -601295017}},
      // a negative scale saturating the other way
      {{{0, 0}, 0, 0, -1e12}, {1073741824, 601295421}},
      // the position saturates at the 32-bit ends
      {{{kMax, kMin}, 4000000000u, 0, 0.0}, {kMax, kMin}},
  };
  for (const Placement& c : cases) {
    const ScreenPoint at = quick_add_position(c.monitor);
    EXPECT_EQ(at, c.expected) << c.monitor.width << "x" << c.monitor.height << " at " << c.monitor.scale << ": got "
                              << at.x << "," << at.y;
  }
}

}  // namespace
}  // namespace quorvel
