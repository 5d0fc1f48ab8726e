/*
 * Maps each Callers value to a fixed list of window labels, and answers membership by a linear
 * search of that list.
 */
#include "commands/callers.hpp"

#include <algorithm>

#include "shell/shell_port.hpp"

namespace quorvel {

namespace {
constexpr std::string_view kMainOnly[] = {kMainWindow};
constexpr std::string_view kMainAndQuickAdd[] = {kMainWindow, kQuickAddWindow};
}  // namespace

std::span<const std::string_view> caller_windows(Callers callers) {
  // Every value other than MainAndQuickAdd, Main included, falls back to the main window alone.
  if (callers == Callers::MainAndQuickAdd) return kMainAndQuickAdd;
  return kMainOnly;
}

bool may_call(Callers callers, std::string_view window) {
  const auto windows = caller_windows(callers);
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

std::string not_allowed_message(std::string_view name, std::string_view window) {
  return std::string(name) + " is not allowed in the window " + std::string(window);
}

}  // namespace quorvel
