// Peak memory of the iCalendar reader: at most four times the object plus 16 MiB, whatever the
// object's shape, whether it reads or fails.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include "ical/ical.hpp"
#include "peak_memory.hpp"

using namespace tasks_core;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kSize = 16 * kMiB;

struct Shape {
  const char* name;
  std::function<std::string()> build;
  const char* outcome;  // "" when the object reads, else the start of the reader's text
};

std::string calendar(const std::string& inside) {
  return "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:1\r\n" + inside + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

std::string repeated(const std::string& piece, std::size_t size) {
  std::string out;
  out.reserve(size + piece.size());
  while (out.size() < size) out += piece;
  return out;
}

}  // namespace

TEST(IcalMemoryTest, PeakStaysWithinFourTimesTheObjectPlus16MiB) {
  const Shape shapes[] = {
      {"one long line", [] { return calendar("DESCRIPTION:" + std::string(kSize, 'x')); }, ""},
      {"one long folded line", [] { return calendar("DESCRIPTION:" + repeated(std::string(73, 'x') + "\r\n ", kSize)); },
       ""},
      {"empty parameter values", [] { return calendar("X-A;P=" + repeated(",", kSize) + ":v"); },
       "invalid iCalendar data: the object holds too many parts for its size"},
      {"parameters without values", [] { return calendar("X-A" + repeated(";p", kSize) + ":v"); },
       "invalid iCalendar data: the object holds too many parts for its size"},
      {"quoted parameter values", [] { return calendar("X-A;P=" + repeated("\"\",", kSize) + "\"\":v"); },
       "invalid iCalendar data: the object holds too many parts for its size"},
      {"short properties", [] { return calendar(repeated("X:\r\n", kSize) + "X:"); },
       "invalid iCalendar data: the object holds too many parts for its size"},
      {"nested components", [] { return calendar(repeated("BEGIN:A\r\nEND:A\r\n", kSize) + "X:"); },
       "invalid iCalendar data: the object holds too many parts for its size"},
  };
  for (const Shape& shape : shapes) {
    std::size_t size = 0;
    std::string outcome;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const auto peak = test::child_peak_memory([&] {
      const std::string text = shape.build();
      auto read = parse_ical(text);
      const std::string result = std::to_string(text.size()) + " " + (read.ok() ? "" : core_error_message(read.error()));
      return ::write(fds[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
    });
    ::close(fds[1]);
    char buffer[512];
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
    ::close(fds[0]);
    ASSERT_TRUE(peak.has_value() && got > 0) << shape.name;
    const std::string result(buffer, static_cast<std::size_t>(got));
    size = std::stoull(result);
    outcome = result.substr(result.find(' ') + 1);
    EXPECT_EQ(outcome, shape.outcome) << shape.name;
    EXPECT_LE(*peak, 4 * size + 16 * kMiB) << shape.name;
    std::cout << "  " << shape.name << ", " << size / kMiB << " MiB: peak " << *peak / kMiB << " MiB\n";
  }
}
