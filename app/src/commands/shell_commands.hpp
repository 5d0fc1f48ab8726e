// The commands answered by the shell's services: quitting, opening links, updates, the global
// shortcut and the windows' own calls.
#pragma once

#include <string>

#include "commands/command_context.hpp"

namespace quorvel::commands {

// Asks the shell to end the event loop with exit code 0, then answers null.
Answer<NoAnswer> quit_app(const CommandContext& context);
// Opens a web or e-mail link with the desktop's default handler (link_target.hpp), answers null.
Answer<NoAnswer> open_link(const CommandContext& context, const std::string& url);
// Whether updates are offered for this copy (update_support.hpp).
Answer<bool> updates_supported(const CommandContext& context);
// true: releases every global shortcut (the stored shortcut error stays); false: registers the
// configured quick-add shortcut again and stores its outcome as the shortcut error. Answers null.
Answer<NoAnswer> suspend_shortcut(const CommandContext& context, const bool& suspend);
// The quick-add window's page asks to be hidden.
Answer<NoAnswer> hide_quick_add(const CommandContext& context);
// A window's page has loaded (the calling window's label says which).
Answer<NoAnswer> window_ready(const CommandContext& context);

}  // namespace quorvel::commands
