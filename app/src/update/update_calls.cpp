/*
 * Adapts the page's updater and restart commands to Updater and RestartPlan. A null updater or
 * plan becomes the same "Updates are not available" error, and the answers are reshaped for the
 * page.
 */
#include "update/update_calls.hpp"

#include <string>

#include "shell/shell_port.hpp"

namespace quorvel {
namespace {

tasks_core::CoreError unavailable() { return tasks_core::CoreError::invalid("Updates are not available"); }

}  // namespace

tasks_core::Result<std::optional<UpdateInfo>> updater_check_call(Updater* updater) {
  if (!updater) return unavailable();
  auto found = updater->check();
  if (!found.ok()) return std::move(found).error();
  if (!*found) return std::optional<UpdateInfo>();
  // Finding nothing newer is not an error: it answers an empty optional. A found version is
  // wrapped in UpdateInfo.
  return std::optional<UpdateInfo>(UpdateInfo{std::move(**found)});
}

tasks_core::Result<NoAnswer> updater_download_call(Updater* updater, EventSink& events, std::string_view window) {
  if (!updater) return unavailable();
  // Any window label other than the quick-add one sends the progress to the main window.
  const EventTarget target = window == kQuickAddWindow ? EventTarget::QuickAdd : EventTarget::Main;
  const std::string name(kUpdaterDownloadEvent);
  auto done =
      updater->download([&](const nlohmann::ordered_json& event) { (void)events.emit_to(target, name, event); });
  if (!done.ok()) return std::move(done).error();
  return NoAnswer{};
}

tasks_core::Result<NoAnswer> updater_install_call(Updater* updater) {
  if (!updater) return unavailable();
  if (auto done = updater->install(); !done.ok()) return std::move(done).error();
  return NoAnswer{};
}

tasks_core::Result<NoAnswer> restart_call(RestartPlan* plan, ExitService& exit) {
  if (!plan) return unavailable();
  plan->request(exit);
  return NoAnswer{};
}

}  // namespace quorvel
