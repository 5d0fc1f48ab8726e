// The handler that takes the pages' program commands from the bridge (the call itself is CommandCall, commands/command_call.hpp).
#pragma once

#include <functional>

#include "commands/command_call.hpp"

namespace quorvel {

// Takes one of the program's commands as the page of `call.window` made it, with its arguments as
// the page sent them (a JSON object's text); answer it once through `call.responder`, from any
// thread.
using CommandHandler = std::function<void(CommandCall call)>;

}  // namespace quorvel
