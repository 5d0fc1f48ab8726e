// Test helpers for the task model: VTODOs from content lines, and their lines back as text.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dates/dates.hpp"
#include "ical/ical.hpp"
#include "text/text.hpp"

namespace tasks_core::testing {

// A calendar text holding one VTODO with the given content lines (joined with CRLF).
inline std::string calendar_text(const std::vector<std::string>& todo_lines,
                                 const std::vector<std::string>& before = {}) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
  for (const std::string& line : before) text += line + "\r\n";
  text += "BEGIN:VTODO\r\n";
  for (const std::string& line : todo_lines) text += line + "\r\n";
  text += "END:VTODO\r\nEND:VCALENDAR\r\n";
  return text;
}

// The VTODO of calendar_text(lines); fails the test when the text does not read.
inline Component todo_of(const std::vector<std::string>& lines) {
  Result<Component> calendar = parse_ical(calendar_text(lines));
  if (!calendar.ok() || calendar->components.empty()) {
    ADD_FAILURE() << "unreadable test calendar";
    return Component{"VTODO", {}, {}};
  }
  return calendar->components.front();
}

// A component read from its own lines ("BEGIN:VALARM", ..., "END:VALARM").
inline Component component_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  Result<Component> component = parse_ical(text);
  if (!component.ok()) {
    ADD_FAILURE() << "unreadable test component";
    return Component{};
  }
  return *component;
}

// The component's properties as written content lines (unfolded), without its sub-components.
inline std::vector<std::string> property_lines(const Component& component) {
  std::vector<std::string> out;
  for (const Property& property : component.properties) {
    Component single{"X", {property}, {}};
    std::string text = write_ical(single);
    // "BEGIN:X\r\n<line>\r\nEND:X\r\n", the line possibly folded.
    text = text.substr(9, text.size() - 9 - 9);
    std::string unfolded;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text.compare(i, 3, "\r\n ") == 0) {
        i += 2;
        continue;
      }
      unfolded.push_back(text[i]);
    }
    out.push_back(unfolded);
  }
  return out;
}

// The content line of the first property of that name, or "" without one.
inline std::string line_of(const Component& component, std::string_view name) {
  for (std::size_t i = 0; i < component.properties.size(); ++i) {
    if (ascii_iequals(component.properties[i].name, name)) return property_lines(component)[i];
  }
  return "";
}

inline Instant instant_at(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) {
  using namespace std::chrono;
  const sys_seconds at = sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss};
  return Instant::from_sys_seconds(at);
}

inline std::string read_test_file(const std::string& name) {
  std::ifstream in(std::string(QUORVEL_TEST_DATA) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace tasks_core::testing
