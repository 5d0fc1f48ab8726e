// Readable test-failure output for the iCalendar tree types.
#pragma once

#include <ostream>

#include "ical/ical.hpp"

namespace tasks_core {

// GoogleTest finds these PrintTo overloads by argument-dependent lookup and uses them in failure
// output. Values are joined with "|" inside brackets, so empty values stay visible: {"a", ""}
// prints as P=[a|].
inline void PrintTo(const Param& p, std::ostream* out) {
  *out << p.name << "=[";
  for (std::size_t i = 0; i < p.values.size(); ++i) *out << (i ? "|" : "") << p.values[i];
  *out << "]";
}

inline void PrintTo(const Property& p, std::ostream* out) {
  *out << p.name;
  for (const Param& param : p.params) {
    *out << ";";
    PrintTo(param, out);
  }
  *out << ":" << p.value;
}

// Properties are printed first, then each child recursively, with plain "\n" line ends and no
// folding.
inline void PrintTo(const Component& c, std::ostream* out) {
  *out << "BEGIN:" << c.name << "\n";
  for (const Property& p : c.properties) {
    PrintTo(p, out);
    *out << "\n";
  }
  for (const Component& child : c.components) PrintTo(child, out);
  *out << "END:" << c.name << "\n";
}

}  // namespace tasks_core
