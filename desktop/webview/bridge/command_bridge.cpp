#include "bridge/command_bridge.hpp"

#include <utility>

#include "commands/dispatcher.hpp"

namespace quorvel {

CommandHandler dispatcher_handler(ShellApp shell) {
  return [shell = std::move(shell)](CommandCall call) {
    if (!dispatch_command(shell, call)) call.responder.answer_error(command_not_found_message(call.name));
  };
}

}  // namespace quorvel
