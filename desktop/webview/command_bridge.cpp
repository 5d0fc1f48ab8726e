#include "command_bridge.hpp"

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
    if (!dispatch_command(shell, call)) call.responder.answer_error("Command " + call.name + " not found");
  };
}

}  // namespace quorvel
