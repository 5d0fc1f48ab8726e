// What a command body receives besides its arguments, and what it answers.
#pragma once

#include <string>
#include <string_view>

#include "commands/bridge_host.hpp"
#include "commands/command_answer.hpp"
#include "shell/shell_app.hpp"
#include "state.hpp"

namespace quorvel {

// The values the shell supplies with a call: the shell's handle (its services), the application
// handle of the registered state, the label of the calling window, and the bridge the call came
// through (null for a call made elsewhere, as in tests).
struct CommandContext {
  const ShellApp& shell;
  const App& app;
  std::string_view window;
  BridgeHost* bridge = nullptr;
};

// What a bridge row's body receives (Runs::Bridge): the bridge the call came through and the label
// of the calling window; no application state, which such a row never waits for.
struct BridgeContext {
  BridgeHost& bridge;
  std::string_view window;
};

}  // namespace quorvel
