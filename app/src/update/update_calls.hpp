// The bodies behind the page's updater and restart (rows of the command table): what they answer,
// and the event that carries a download's progress to the calling page.
//
// The page's bridge maps them so: updater.download(onEvent) listens to kUpdaterDownloadEvent, calls
// the download, hands each delivered payload to onEvent and ends its subscription when the call is
// answered.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "commands/command_answer.hpp"
#include "event_sink.hpp"
#include "json/json_fields.hpp"
#include "update/restart.hpp"
#include "update/updater.hpp"

namespace quorvel {

// The download's progress events (see DownloadEventHandler) go to the calling window under this name.
inline constexpr std::string_view kUpdaterDownloadEvent = "updater:download";

// A newer release the updater's check found.
struct UpdateInfo {
  std::string version;  // dotted, "1.2.0"

  bool operator==(const UpdateInfo&) const = default;
};

constexpr auto field_list(const UpdateInfo*) {
  using enum tasks_core::FieldUse;
  using tasks_core::Field;
  return tasks_core::fields("UpdateInfo", Field{"version", &UpdateInfo::version, required});
}

// The updater calls block on the network or the disk: run them on a worker. `updater` may be null
// (the updater could not be made): every call then fails with "Updates are not available".

// The newer release, else none.
tasks_core::Result<std::optional<UpdateInfo>> updater_check_call(Updater* updater);
// Downloads and checks the offered update, sending its progress to the window `window` (a label).
tasks_core::Result<NoAnswer> updater_download_call(Updater* updater, EventSink& events, std::string_view window);
// Hands the downloaded, verified update to the installer.
tasks_core::Result<NoAnswer> updater_install_call(Updater* updater);
// Marks the restart and asks the shell to end with code 0 (RestartPlan::request). Without a plan
// (null) it fails as the updater's calls do.
tasks_core::Result<NoAnswer> restart_call(RestartPlan* plan, ExitService& exit);

}  // namespace quorvel
