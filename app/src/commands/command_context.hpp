// What a command body receives besides its arguments, and what it answers.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"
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

// A body's answer: JSON text, or the error whose display text (core_error_message) the page gets.
using CommandAnswer = tasks_core::Result<std::string>;

// The answer of a command whose body this build does not have yet: "Command {name} is not available yet".
CommandAnswer not_available_yet(std::string_view command);

}  // namespace quorvel
