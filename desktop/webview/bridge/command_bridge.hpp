// Hands the pages' program commands to the command dispatcher, and the dispatcher's answers back to the calling page.
#pragma once

#include <functional>

#include "bridge/bridge_call.hpp"
#include "shell/shell_app.hpp"

namespace quorvel {

// The bridge's command handler over the program's dispatcher: each call goes to dispatch_command
// with the calling window's label and the bridge it came through, and its responder's answer (on
// whatever thread it comes) goes to the page's reply. A name the dispatcher does not know is
// refused through that same responder with "Command {name} not found".
CommandHandler dispatcher_handler(ShellApp shell);

}  // namespace quorvel
