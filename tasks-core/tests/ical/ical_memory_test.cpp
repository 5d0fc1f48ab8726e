// Peak memory of the iCalendar reader: at most four times the object plus 16 MiB, whatever the
// object's shape, whether it reads or fails.
#include <gtest/gtest.h>

#include <iostream>

#include "ical/ical.hpp"
#include "peak_memory.hpp"

using namespace tasks_core;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kSize = 16 * kMiB;

struct Shape {
  const char* name;
  std::string head;     // after the opening of a task
  std::string piece;    // repeated to about kSize bytes
  std::string tail;     // before the task's end
  const char* outcome;  // "" when the object reads, else the reader's text
};
void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

// The object of the shape, built in one buffer so that only its own bytes count.
std::string object_of(const Shape& shape) {
  std::string text;
  text.reserve(kSize + shape.head.size() + shape.tail.size() + shape.piece.size() + 128);
  text += "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:1\r\n";
  text += shape.head;
  while (text.size() < kSize) text += shape.piece;
  text += shape.tail;
  text += "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
  return text;
}

// `piece` (of `size` bytes) repeated to fill most of a line, then `line_end`.
std::string lines_of(const std::string& piece, std::size_t size, const std::string& line_end) {
  std::string out;
  for (std::size_t i = 0; i < (kIcalMaxLineBytes - 64) / size; ++i) out += piece;
  return out + line_end;
}

// One test per shape, so that a busy machine slows a short test rather than one long one.
class IcalMemoryTest : public ::testing::TestWithParam<Shape> {};

const char* const kTooMany = "invalid iCalendar data: the object holds too many parts for its size";
const char* const kTooLong = "invalid iCalendar data: the property DESCRIPTION is longer than 1048576 bytes";

}  // namespace

TEST_P(IcalMemoryTest, PeakStaysWithinFourTimesTheObjectPlus16MiB) {
  const Shape& shape = GetParam();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const auto peak = test::child_peak_memory([&] {
    const std::string text = object_of(shape);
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
  const std::size_t size = std::stoull(result);
  EXPECT_EQ(result.substr(result.find(' ') + 1), shape.outcome) << shape.name;
  EXPECT_LE(*peak, 4 * size + 16 * kMiB) << shape.name;
  std::cout << "  " << shape.name << ", " << size / kMiB << " MiB: peak " << *peak / kMiB << " MiB\n";
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, IcalMemoryTest,
    ::testing::Values(Shape{"OneLongLine", "DESCRIPTION:", "x", "", kTooLong},
                      Shape{"OneLongFoldedLine", "DESCRIPTION:", std::string(73, 'x') + "\r\n ", "x", kTooLong},
                      Shape{"ManyLongLines", "", "DESCRIPTION:" + std::string(1000, 'x') + "\r\n", "X:", ""},
                      // Lines of parameters just short of the longest line allowed, over and over.
                      Shape{"EmptyParameterValues", "X-A;P=", lines_of(",", 1, ":v\r\nX-A;P="), ":v", kTooMany},
                      Shape{"ParametersWithoutValues", "X-A", lines_of(";p", 2, ":v\r\nX-A"), ":v", kTooMany},
                      Shape{"QuotedParameterValues", "X-A;P=", lines_of("\"\",", 3, "\"\":v\r\nX-A;P="), "\"\":v",
                            kTooMany},
                      Shape{"ShortProperties", "", "X:\r\n", "X:", kTooMany},
                      Shape{"NestedComponents", "", "BEGIN:A\r\nEND:A\r\n", "X:", kTooMany}),
    [](const auto& info) { return std::string(info.param.name); });
