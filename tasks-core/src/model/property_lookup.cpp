/*
 * Finds parameters on an iCalendar property by name with ASCII case ignored, always taking the
 * first match, and decides from RELTYPE whether a RELATED-TO points at the parent task.
 */
#include "model/property_lookup.hpp"

#include "text/text.hpp"

namespace tasks_core {

const Param* first_param(const Property& property, std::string_view name) {
  for (const Param& param : property.params) {
    if (ascii_iequals(param.name, name)) return &param;
  }
  return nullptr;
}

std::optional<std::string_view> first_param_value(const Property& property, std::string_view name) {
  const Param* param = first_param(property, name);
  if (!param || param->values.empty()) return std::nullopt;
  return std::string_view(param->values.front());
}

bool names_parent(const Property& related_to) {
  const Param* reltype = first_param(related_to, "RELTYPE");
  // Only the first RELTYPE counts: a first RELTYPE=CHILD makes this no parent link even if a later
  // RELTYPE says PARENT.
  if (!reltype || reltype->values.empty()) return true;
  return ascii_iequals(reltype->values.front(), "PARENT");
}

}  // namespace tasks_core
