// What the pages may call: the command table's rows, each for the windows it names (main and quick-add).
#pragma once

#include <span>
#include <string_view>

#include "base/result.hpp"
#include "commands/callers.hpp"

namespace quorvel {

struct CapabilityEntry {
  std::string_view name;
  Callers callers;  // the windows whose pages may make the call
};

// Every call the pages may make: the command table's rows, in its order. The quick-add box's page
// gets only what it uses.
std::span<const CapabilityEntry> capability_table();

// Succeeds when the window may make the call. Otherwise an error whose text the page gets:
// "Command {name} not found" for a bare name outside the table, "{name} is not allowed" for a name
// of a family outside it (such as the link opener's own "opener:open_url"), and "{name} is not
// allowed in the window {label}" for a window the call is closed to.
tasks_core::Status check_capability(std::string_view name, std::string_view window);

}  // namespace quorvel
