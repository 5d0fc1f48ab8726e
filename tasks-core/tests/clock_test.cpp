/*
 * Checks the clock module's test seams: ScopedClock pins and advances now(), ScopedLocalZone
 * overrides local_zone(), and ScopedRandom replaces the byte source behind uuid_v4, each for the
 * length of its scope.
 */
#include <gtest/gtest.h>

#include <date/tz.h>

#include <regex>

#include "clock.hpp"

using namespace tasks_core;

TEST(ClockSeamTest, FixedClockAndRestore) {
  const auto fixed = std::chrono::sys_days{std::chrono::year{2024} / 3 / 1} + std::chrono::hours{9};
  {
    ScopedClock clock(fixed);
    EXPECT_EQ(now(), fixed);
    clock.advance(std::chrono::seconds{90});
    EXPECT_EQ(now(), fixed + std::chrono::seconds{90});
  }
  // Once the scope ends, now() reads the real clock again, which is past the pinned instant.
  EXPECT_GT(now(), fixed);
}

TEST(ClockSeamTest, LocalZoneOverrideAndLookupByNameOnly) {
  {
    ScopedLocalZone zone("Europe/Berlin");
    EXPECT_EQ(local_zone()->name(), "Europe/Berlin");
  }
  EXPECT_NE(local_zone(), nullptr);
  EXPECT_NE(find_zone("US/Eastern"), nullptr);
  // Lookup takes exact zone names only, so paths, a "posix/" prefix, wrong case and the bare word
  // "localtime" all fail.
  for (const char* bad : {"", "../../etc/localtime", "/etc/localtime", "Not/AZone", "europe/berlin", "localtime",
                          "posix/Europe/Berlin"}) {
    EXPECT_EQ(find_zone(bad), nullptr) << bad;
  }
}

TEST(ClockSeamTest, UuidV4FormAndSeam) {
  const std::regex upper("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
  EXPECT_TRUE(std::regex_match(uuid_v4(true), upper));
  EXPECT_NE(uuid_v4(true), uuid_v4(true));
  {
    ScopedRandom zeros([](std::uint8_t* out, std::size_t n) {
      std::fill(out, out + n, 0xFF);
      return true;
    });
    // With every byte 0xFF, only the version nibble (4) and the variant (0xFF & 0x3F | 0x80 =
    // 0xBF, so "b") differ from f.
    EXPECT_EQ(uuid_v4(false), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  }
  ScopedRandom broken([](std::uint8_t*, std::size_t) { return false; });
  // A failing random source gives an empty string instead of a UUID.
  EXPECT_EQ(uuid_v4(true), "");
}
