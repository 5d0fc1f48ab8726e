#include "capability.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "update/update_calls.hpp"

namespace quorvel {
namespace {

constexpr std::array<CapabilityEntry, 35> kTable{{
    {"get_snapshot", CallKind::Program},
    {"get_status", CallKind::Program},
    {"connect", CallKind::Program},
    {"sign_out", CallKind::Program},
    {"sync_now", CallKind::Program},
    {"create_task", CallKind::Program},
    {"update_task", CallKind::Program},
    {"update_tasks", CallKind::Program},
    {"move_task", CallKind::Program},
    {"delete_tasks", CallKind::Program},
    {"undo_delete", CallKind::Program},
    {"resolve_conflict", CallKind::Program},
    {"task_history", CallKind::Program},
    {"get_events", CallKind::Program},
    {"create_list", CallKind::Program},
    {"update_list", CallKind::Program},
    {"delete_list", CallKind::Program},
    {"get_settings", CallKind::Program},
    {"update_settings", CallKind::Program},
    {"prepare_for_update", CallKind::Program},
    {"updates_supported", CallKind::Program},
    {"suspend_shortcut", CallKind::Program},
    {"open_link", CallKind::Program},
    {"reminder_action", CallKind::Program},
    {"test_notification", CallKind::Program},
    {"hide_quick_add", CallKind::Program},
    {"quit_app", CallKind::Program},
    {"window_ready", CallKind::Program},
    {kVersionCall, CallKind::Version},
    {kListenCall, CallKind::Listen},
    {kUnlistenCall, CallKind::Unlisten},
    {kUpdaterCheckCall, CallKind::UpdaterCheck},
    {kUpdaterDownloadCall, CallKind::UpdaterDownload},
    {kUpdaterInstallCall, CallKind::UpdaterInstall},
    {kRestartCall, CallKind::Restart},
}};

constexpr std::array<std::string_view, 2> kWindows{"main", "quick-add"};

}  // namespace

std::span<const CapabilityEntry> capability_table() { return kTable; }

std::span<const std::string_view> capability_windows() { return kWindows; }

tasks_core::Result<CallKind> check_capability(std::string_view name, std::string_view window) {
  const auto entry = std::find_if(kTable.begin(), kTable.end(), [&](const CapabilityEntry& e) { return e.name == name; });
  if (entry == kTable.end()) {
    if (name.find(':') != std::string_view::npos) {
      return tasks_core::CoreError::invalid(std::string(name) + " is not allowed");
    }
    return tasks_core::CoreError::invalid("Command " + std::string(name) + " not found");
  }
  if (std::find(kWindows.begin(), kWindows.end(), window) == kWindows.end()) {
    return tasks_core::CoreError::invalid(std::string(name) + " is not allowed in the window " + std::string(window));
  }
  return entry->kind;
}

}  // namespace quorvel
