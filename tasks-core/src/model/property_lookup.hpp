// Small lookups on iCalendar properties shared by the task model: first parameters and parent links.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ical/ical.hpp"

namespace tasks_core {

// The first parameter of that name (ASCII case ignored), or null.
const Param* first_param(const Property& property, std::string_view name);

// The first value of the first parameter of that name; nothing without the parameter or when it
// has no values.
std::optional<std::string_view> first_param_value(const Property& property, std::string_view name);

// True for a RELATED-TO that links to the parent task: no RELTYPE parameter, a first RELTYPE without
// values, or a first RELTYPE whose first value is PARENT.
bool names_parent(const Property& related_to);

}  // namespace tasks_core
