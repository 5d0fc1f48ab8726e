// The shell calls behind the page's updater and restart: their names, their answers and the event
// that carries a download's progress to the calling page.
//
// The page's bridge maps them so: updater.check() calls kUpdaterCheckCall; updater.download(onEvent)
// listens to kUpdaterDownloadEvent, calls kUpdaterDownloadCall, hands each delivered payload to
// onEvent and ends its subscription when the call is answered; updater.install() calls
// kUpdaterInstallCall; restart() calls kRestartCall. Each call takes the arguments {}.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "event_sink.hpp"
#include "update/restart.hpp"
#include "update/updater.hpp"

namespace quorvel {

inline constexpr std::string_view kUpdaterCheckCall = "updater:check";
inline constexpr std::string_view kUpdaterDownloadCall = "updater:download";
inline constexpr std::string_view kUpdaterInstallCall = "updater:install";
inline constexpr std::string_view kRestartCall = "process:restart";
// The download's progress events (see DownloadEventHandler) go to the calling window under this name.
inline constexpr std::string_view kUpdaterDownloadEvent = "updater:download";

// The updater calls block on the network or the disk: run them on a worker. `updater` may be null
// (the updater could not be made): every call then fails with "Updates are not available".

// {"version": "1.2.0"} for a newer release, else null.
tasks_core::Result<nlohmann::ordered_json> updater_check_call(Updater* updater);
// Downloads and checks the offered update, sending its progress to the window `window` (a label);
// answers null.
tasks_core::Result<nlohmann::ordered_json> updater_download_call(Updater* updater, EventSink& events,
                                                                 std::string_view window);
// Hands the downloaded, verified update to the installer; answers null.
tasks_core::Result<nlohmann::ordered_json> updater_install_call(Updater* updater);
// Marks the restart and asks the shell to end with code 0 (RestartPlan::request); answers null.
tasks_core::Result<nlohmann::ordered_json> restart_call(RestartPlan& plan, ExitService& exit);

}  // namespace quorvel
