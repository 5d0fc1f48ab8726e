#include "capability.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "update/update_calls.hpp"

namespace quorvel {
namespace {

// The shell's own calls; every command of the command table comes before them.
constexpr CapabilityEntry kShellCalls[] = {
    {kVersionCall, CallKind::Version},
    {kListenCall, CallKind::Listen},
    {kUnlistenCall, CallKind::Unlisten},
    {kUpdaterCheckCall, CallKind::UpdaterCheck},
    {kUpdaterDownloadCall, CallKind::UpdaterDownload},
    {kUpdaterInstallCall, CallKind::UpdaterInstall},
    {kRestartCall, CallKind::Restart},
    {kDraftKeepCall, CallKind::DraftKeep},
    {kDraftReadCall, CallKind::DraftRead},
    {kThemeCall, CallKind::Theme},
};

std::vector<CapabilityEntry> build_table() {
  std::vector<CapabilityEntry> table;
  for (const CommandRow& row : command_table()) table.push_back({row.name, CallKind::Program});
  table.insert(table.end(), std::begin(kShellCalls), std::end(kShellCalls));
  return table;
}

constexpr std::array<std::string_view, 2> kWindows{"main", "quick-add"};

}  // namespace

std::span<const CapabilityEntry> capability_table() {
  static const std::vector<CapabilityEntry> table = build_table();
  return table;
}

std::span<const std::string_view> capability_windows() { return kWindows; }

tasks_core::Result<CallKind> check_capability(std::string_view name, std::string_view window) {
  const auto table = capability_table();
  const auto entry = std::find_if(table.begin(), table.end(), [&](const CapabilityEntry& e) { return e.name == name; });
  if (entry == table.end()) {
    if (name.find(':') != std::string_view::npos) {
      return tasks_core::CoreError::invalid(std::string(name) + " is not allowed");
    }
    return tasks_core::CoreError::invalid(command_not_found_message(name));
  }
  if (std::find(kWindows.begin(), kWindows.end(), window) == kWindows.end()) {
    return tasks_core::CoreError::invalid(std::string(name) + " is not allowed in the window " + std::string(window));
  }
  return entry->kind;
}

}  // namespace quorvel
