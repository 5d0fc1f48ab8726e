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
// The sentence for a desktop session that offers no global shortcuts at all.
std::string no_global_shortcuts_message();
// The sentence for a shortcut the desktop's portal did not grant (the user declined it there).
std::string shortcut_not_granted_message(std::string_view shortcut);

// Replaces every global shortcut of the program by `shortcut`: releases all first; none, or a text
// that is blank once trimmed, registers nothing and answers none. Otherwise the trimmed text is
// read as an accelerator and registered on the main thread (at once when the caller is there, else
// posted and awaited). Any failure logs "registering {} failed: {}" (Warn) and answers
// no_global_shortcuts_message when the session offers none, else shortcut_taken_message. Never
// holds a lock of the state.
std::optional<std::string> register_quick_add_shortcut(const ShellApp& app, const std::optional<std::string>& shortcut);

// The shortcut service's key handler: a press posts toggle_quick_add to the main thread; a release
// does nothing.
void on_quick_add_shortcut(const ShellApp& app, bool pressed);

// The shortcut service's late answer, main thread: the desktop did not grant the shortcut that the
// last registration asked for. Logs "registering {} failed: {reason}" (Warn) and stores
// shortcut_not_granted_message as the shortcut error. Does nothing while no shortcut is set.
void on_quick_add_shortcut_refused(const ShellApp& app, std::string_view reason);

}  // namespace quorvel
