#include "bridge/command_bridge.hpp"

#include <utility>

#include "commands/dispatcher.hpp"

namespace quorvel {

CommandHandler dispatcher_handler(ShellApp shell) {
  return [shell = std::move(shell)](CommandCall call) {
    if (!dispatch_command(shell, call)) call.responder.answer_error(command_not_found_message(call.name));
  };
}

namespace {

void answer_with(const Responder& responder, const tasks_core::Result<nlohmann::ordered_json>& result) {
  if (result.ok()) {
    responder.answer_json(result->dump());
  } else {
    responder.answer_error(tasks_core::core_error_message(result.error()));
  }
}

}  // namespace

std::function<void(CallKind, CommandCall)> update_call_handler(Updater* updater, RestartPlan& plan, ExitService& exit,
                                                               EventSink& events, Runtime& runtime) {
  return [updater, &plan, &exit, &events, &runtime](CallKind kind, CommandCall call) {
    const Responder route = std::move(call.responder);
    switch (kind) {
      case CallKind::Restart:
        answer_with(route, restart_call(plan, exit));
        return;
      case CallKind::UpdaterCheck:
        runtime.spawn([updater, route] { answer_with(route, updater_check_call(updater)); });
        return;
      case CallKind::UpdaterDownload:
        runtime.spawn([updater, &events, route, window = std::move(call.window)] {
          answer_with(route, updater_download_call(updater, events, window));
        });
        return;
      case CallKind::UpdaterInstall:
        runtime.spawn([updater, route] { answer_with(route, updater_install_call(updater)); });
        return;
      default:
        route.answer_error(command_not_found_message(call.name));
        return;
    }
  };
}

}  // namespace quorvel
