// The global quick-add shortcut: registering it and acting on its key presses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/shell_app.hpp"

namespace quorvel {

// The sentence the settings screen shows when a shortcut cannot be registered, for the trimmed
// text as the user wrote it.
std::string shortcut_taken_message(std::string_view shortcut);

// Replaces every global shortcut of the program by `shortcut`: releases all first; none, or a text
// that is blank once trimmed, registers nothing and answers none. Otherwise the trimmed text is
// read as an accelerator and registered on the main thread (at once when the caller is there, else
// posted and awaited). Any failure logs "registering {} failed: {}" (Warn) and answers
// shortcut_taken_message. Never holds a lock of the state.
std::optional<std::string> register_quick_add_shortcut(const ShellApp& app, const std::optional<std::string>& shortcut);

// The shortcut service's key handler: a press posts toggle_quick_add to the main thread; a release
// does nothing.
void on_quick_add_shortcut(const ShellApp& app, bool pressed);

}  // namespace quorvel
