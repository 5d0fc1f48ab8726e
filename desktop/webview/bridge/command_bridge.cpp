#include "bridge/command_bridge.hpp"

#include <utility>

#include "commands/dispatcher.hpp"

namespace quorvel {

CommandHandler dispatcher_handler(ShellApp shell) {
  return [shell = std::move(shell)](BridgeCall bridge_call) {
    AnswerRoute route = std::move(bridge_call.answer);
    Responder responder(bridge_call.name, [route](CommandReply reply) {
      route.answer(BridgeReply{reply.ok, std::move(reply.body)});
    });
    CommandCall call{std::move(bridge_call.name), std::move(bridge_call.arguments), std::move(bridge_call.window),
                     std::move(responder)};
    if (!dispatch_command(shell, call)) call.responder.answer_error(command_not_found_message(call.name));
  };
}

namespace {

void answer_with(const AnswerRoute& route, const tasks_core::Result<nlohmann::ordered_json>& result) {
  if (result.ok()) {
    route.answer(BridgeReply{true, result->dump()});
  } else {
    route.answer(BridgeReply{false, tasks_core::core_error_message(result.error())});
  }
}

}  // namespace

std::function<void(CallKind, BridgeCall)> update_call_handler(Updater* updater, RestartPlan& plan, ExitService& exit,
                                                              EventSink& events, Runtime& runtime) {
  return [updater, &plan, &exit, &events, &runtime](CallKind kind, BridgeCall call) {
    AnswerRoute route = std::move(call.answer);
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
        route.answer(BridgeReply{false, command_not_found_message(call.name)});
        return;
    }
  };
}

}  // namespace quorvel
