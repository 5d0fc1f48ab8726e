// Hands the pages' program commands to the command dispatcher, and the dispatcher's answers back to the calling page.
#pragma once

#include <functional>

#include "bridge/bridge_call.hpp"
#include "capability.hpp"
#include "runtime.hpp"
#include "shell/shell_app.hpp"
#include "update/update_calls.hpp"

namespace quorvel {

// The bridge's command handler over the program's dispatcher: each call goes to dispatch_command
// with the calling window's label, and its responder's answer (on whatever thread it comes) goes to
// the page's reply. A name the dispatcher does not know is refused through that same responder
// with "Command {name} not found".
CommandHandler dispatcher_handler(ShellApp shell);

// The bridge's handler of the updater's and the restart's calls: the updater's run on a worker of
// `runtime` (they wait on the network and the disk), a download's progress going to the calling
// window only; the restart is asked for at once. `updater` may be null. Everything handed in must
// outlive the handler's calls.
std::function<void(CallKind, CommandCall)> update_call_handler(Updater* updater, RestartPlan& plan, ExitService& exit,
                                                               EventSink& events, Runtime& runtime);

}  // namespace quorvel
