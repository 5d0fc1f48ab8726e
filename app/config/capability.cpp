#include "capability.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "update/update_calls.hpp"

namespace quorvel {
namespace {

// The shell's own calls; every command of the command table comes before them.
// The quick-add box's page subscribes to events, keeps its drafts and tells its theme.
constexpr CapabilityEntry kShellCalls[] = {
    {kVersionCall, CallKind::Version, Callers::Main},
    {kListenCall, CallKind::Listen, Callers::MainAndQuickAdd},
    {kUnlistenCall, CallKind::Unlisten, Callers::MainAndQuickAdd},
    {kUpdaterCheckCall, CallKind::UpdaterCheck, Callers::Main},
    {kUpdaterDownloadCall, CallKind::UpdaterDownload, Callers::Main},
    {kUpdaterInstallCall, CallKind::UpdaterInstall, Callers::Main},
    {kRestartCall, CallKind::Restart, Callers::Main},
    {kDraftKeepCall, CallKind::DraftKeep, Callers::MainAndQuickAdd},
    {kDraftReadCall, CallKind::DraftRead, Callers::MainAndQuickAdd},
    {kThemeCall, CallKind::Theme, Callers::MainAndQuickAdd},
};

std::vector<CapabilityEntry> build_table() {
  std::vector<CapabilityEntry> table;
  for (const CommandRow& row : command_table()) table.push_back({row.name, CallKind::Program, row.callers});
  table.insert(table.end(), std::begin(kShellCalls), std::end(kShellCalls));
  return table;
}

}  // namespace

std::span<const CapabilityEntry> capability_table() {
  static const std::vector<CapabilityEntry> table = build_table();
  return table;
}

tasks_core::Result<CallKind> check_capability(std::string_view name, std::string_view window) {
  const auto table = capability_table();
  const auto entry = std::find_if(table.begin(), table.end(), [&](const CapabilityEntry& e) { return e.name == name; });
  if (entry == table.end()) {
    if (name.find(':') != std::string_view::npos) {
      return tasks_core::CoreError::invalid(std::string(name) + " is not allowed");
    }
    return tasks_core::CoreError::invalid(command_not_found_message(name));
  }
  if (!may_call(entry->callers, window)) {
    return tasks_core::CoreError::invalid(not_allowed_message(name, window));
  }
  return entry->kind;
}

}  // namespace quorvel
