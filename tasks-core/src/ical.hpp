// The iCalendar component tree: components, properties and parameters as read from calendar text.
#pragma once

#include <string>
#include <vector>

namespace tasks_core {

struct Param {
  std::string name;                 // exactly as written; may be empty
  std::vector<std::string> values;  // quotes removed; may be empty
};

struct Property {
  std::string name;          // as written, surrounding white space removed
  std::vector<Param> params;
  std::string value;         // raw and still escaped
};

struct Component {
  std::string name;  // upper-cased when read
  std::vector<Property> properties;
  std::vector<Component> components;
};

}  // namespace tasks_core
