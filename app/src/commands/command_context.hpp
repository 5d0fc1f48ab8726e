// What a command body receives besides its arguments, and what it answers.
#pragma once

#include <string>
#include <string_view>

#include "commands/command_answer.hpp"
#include "shell/shell_app.hpp"
#include "state.hpp"

namespace quorvel {

// The values the shell supplies with a call: the shell's handle (its services), the application
// handle of the registered state, and the label of the calling window.
struct CommandContext {
  const ShellApp& shell;
  const App& app;
  std::string_view window;
};

}  // namespace quorvel
