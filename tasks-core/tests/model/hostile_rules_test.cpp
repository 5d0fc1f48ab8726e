// Completing tasks whose repeat rules another client wrote to cost as much as possible: long BY
// lists, starts in year 1, COUNTs of billions. Each ends within a small, fixed peak of memory,
// either moved on or open with the message that says why.
#include <gtest/gtest.h>

#include <cstdio>

#include "base/clock.hpp"
#include "dates/recur.hpp"
#include "model/task_edit.hpp"
#include "model_test_support.hpp"
#include "peak_memory.hpp"

using namespace tasks_core;
using namespace tasks_core::testing;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

std::string repeat(std::string_view item, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out.append(item);
  return out;
}

}  // namespace

TEST(HostileRulesTest, CompletingEndsWithinItsAllowanceAndSaysWhy) {
  ScopedLocalZone zone("Europe/Berlin");
  const Instant now = instant_at(2026, 12, 17, 10);
  struct Shape {
    const char* name;
    std::string due;
    std::string rule;
    std::string expected;  // the new due date, or the error
  };
  const std::vector<Shape> shapes = {
      {"60 KB of BYMONTH, due in 1990", "19900601", "FREQ=YEARLY;BYMONTH=" + repeat("6,", 30000) + "6", "2027-06-01"},
      {"60 KB of BYMONTH and COUNT, due in 2000", "20000615",
       "FREQ=YEARLY;COUNT=1000;BYMONTH=" + repeat("1,2,3,4,5,6,7,8,9,10,11,12,", 2300) + "1", "2027-01-15"},
      {"DAILY, COUNT=2000000000, due in year 1", "00010101", "FREQ=DAILY;COUNT=2000000000", "2026-12-17"},
      {"DAILY on Mondays, COUNT, due in year 1", "00010101", "FREQ=DAILY;BYDAY=MO;COUNT=2000000000",
       std::string(kNoNextDateMessage)},
      {"YEARLY on the 1st, COUNT, due in year 1", "00010101", "FREQ=YEARLY;BYMONTHDAY=1;COUNT=2000000000",
       std::string(kNoNextDateMessage)},
  };
  std::printf("  | shape | peak memory | CPU | outcome\n");
  for (const Shape& shape : shapes) {
    const auto cost = test::child_cost([&] {
      Component todo = todo_of({"SUMMARY:x", "DUE;VALUE=DATE:" + shape.due, "RRULE:" + shape.rule});
      auto moved = apply_task_patch(todo, TaskPatch{.status = TaskStatus::Completed}, now);
      if (!moved.ok()) return core_error_message(moved.error()) + (line_of(todo, "STATUS").empty() ? "" : " (closed)");
      return moved->value_or(line_of(todo, "STATUS"));
    });
    ASSERT_TRUE(cost.has_value()) << shape.name;
    std::printf("  | %-42s | %5.1f MiB | %6.3f s | %s\n", shape.name, static_cast<double>(cost->peak) / kMiB,
                cost->cpu_seconds, cost->answer.substr(0, 100).c_str());
    EXPECT_EQ(cost->answer, shape.expected) << shape.name;
    EXPECT_LE(cost->peak, 64 * kMiB) << shape.name;
  }
}
