/*
 * Tests the seams for time, zone and randomness. ScopedClock pins now() to a fixed time or a
 * function and restores the previous clock when its scope ends; ScopedLocalZone overrides
 * local_zone(), and ScopedRandom replaces the byte source behind uuid_v4.
 */
#include <gtest/gtest.h>

#include <date/tz.h>

#include "base/clock.hpp"

using namespace tasks_core;

TEST(ClockSeamTest, FixedClockAndRestore) {
  const auto fixed = std::chrono::sys_days{std::chrono::year{2024} / 3 / 1} + std::chrono::hours{9};
  {
    ScopedClock clock(fixed);
    EXPECT_EQ(now(), fixed);
    clock.advance(std::chrono::seconds{90});
    EXPECT_EQ(now(), fixed + std::chrono::seconds{90});
  }
  // Once the scope ends the real clock is back, which reads later than the fixed time.
  EXPECT_GT(now(), fixed);
}

TEST(ClockSeamTest, NestedFixedClocksRestoreTheOuterTime) {
  const auto outer_time = std::chrono::sys_days{std::chrono::year{2024} / 3 / 1} + std::chrono::hours{9};
  const auto inner_time = outer_time + std::chrono::hours{24 * 30};
  ScopedClock outer(outer_time);
  {
    ScopedClock inner(inner_time);
    EXPECT_EQ(now(), inner_time);
    inner.advance(std::chrono::minutes{5});
    EXPECT_EQ(now(), inner_time + std::chrono::minutes{5});
    {
      // A clock given as a function; when it ends, the inner clock returns with its earlier
      // advance still applied.
      ScopedClock innermost([&] { return outer_time - std::chrono::hours{1}; });
      EXPECT_EQ(now(), outer_time - std::chrono::hours{1});
    }
    EXPECT_EQ(now(), inner_time + std::chrono::minutes{5});
  }
  EXPECT_EQ(now(), outer_time);
  outer.advance(std::chrono::seconds{1});
  EXPECT_EQ(now(), outer_time + std::chrono::seconds{1});
}

TEST(ClockSeamTest, LocalZoneOverrideAndLookupByNameOnly) {
  {
    ScopedLocalZone zone("Europe/Berlin");
    EXPECT_EQ(local_zone()->name(), "Europe/Berlin");
  }
  EXPECT_NE(local_zone(), nullptr);
  EXPECT_NE(find_zone("US/Eastern"), nullptr);
  // Only exact zone names are found: empty, path-like, lower-cased, prefixed and unknown names all
  // give null.
  for (const char* bad : {"", "../../etc/localtime", "/etc/localtime", "Not/AZone", "europe/berlin", "localtime",
                          "posix/Europe/Berlin"}) {
    EXPECT_EQ(find_zone(bad), nullptr) << bad;
  }
}

TEST(ClockSeamTest, UuidV4FormAndSeam) {
  const std::string id = uuid_v4(true);
  ASSERT_EQ(id.size(), 36u);
  for (std::size_t i = 0; i < id.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(id[i], '-');
    } else {
      EXPECT_TRUE((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'A' && id[i] <= 'F')) << id;
    }
  }
  EXPECT_EQ(id[14], '4');
  EXPECT_NE(std::string("89AB").find(id[19]), std::string::npos);
  EXPECT_NE(uuid_v4(true), uuid_v4(true));
  {
    ScopedRandom zeros([](std::uint8_t* out, std::size_t n) {
      std::fill(out, out + n, 0xFF);
      return true;
    });
    // With every random byte 0xFF, only the version and variant positions differ from all 'f'; the
    // argument false gives lower-case hex here, where true gave upper case above.
    EXPECT_EQ(uuid_v4(false), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  }
  // A byte source that reports failure makes uuid_v4 return an empty text.
  ScopedRandom broken([](std::uint8_t*, std::size_t) { return false; });
  EXPECT_EQ(uuid_v4(true), "");
}
