/*
 * Derives the pages' permissions from the command table and checks each call against them. The
 * table copies each command row's name and callers once, as a function-local static on first use;
 * check_capability finds a row by name, then asks may_call whether the calling window is one of
 * its callers.
 */
#include "capability.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "commands/command_table.hpp"

namespace quorvel {
namespace {

std::vector<CapabilityEntry> build_table() {
  std::vector<CapabilityEntry> table;
  for (const CommandRow& row : command_table()) table.push_back({row.name, row.callers});
  return table;
}

}  // namespace

std::span<const CapabilityEntry> capability_table() {
  static const std::vector<CapabilityEntry> table = build_table();
  return table;
}

tasks_core::Status check_capability(std::string_view name, std::string_view window) {
  const auto table = capability_table();
  const auto entry = std::find_if(table.begin(), table.end(), [&](const CapabilityEntry& e) { return e.name == name; });
  if (entry == table.end()) {
    // A name with a colon belongs to another call family, so it gets the short refusal rather than
    // the not-found text.
    if (name.find(':') != std::string_view::npos) {
      return tasks_core::CoreError::invalid(std::string(name) + " is not allowed");
    }
    return tasks_core::CoreError::invalid(command_not_found_message(name));
  }
  if (!may_call(entry->callers, window)) {
    return tasks_core::CoreError::invalid(not_allowed_message(name, window));
  }
  return {};
}

}  // namespace quorvel
