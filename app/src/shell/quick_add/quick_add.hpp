// The quick-add box: creating its window ahead of time, placing it under the pointer, opening, toggling and hiding it, and the handshake with its page.
//
// The window goes: absent → being created (`quick_add_creating`) → created and hidden → page ready
// (`quick_add_ready`) → shown or hidden any number of times; it is never destroyed. An open request
// that comes before the page is ready sets `quick_add_pending`, served by the page's window_ready.
#pragma once

#include <string_view>

#include "shell/shell_app.hpp"

namespace quorvel {

// The log target of the box.
inline constexpr std::string_view kQuickAddLog = "quorvel_lib::quick_add";
// The window's title.
inline constexpr std::string_view kQuickAddTitle = "Quick add \u00b7 Quorvel";
// The event that tells the box's page to start afresh.
inline constexpr std::string_view kQuickAddOpenEvent = "quick-add-open";
// The event that gives the main window's page the data notice of the start (a text).
inline constexpr std::string_view kDataNoticeEvent = "data-notice";

// True when a quick-add shortcut is configured (an empty text counts) and its registration left no
// error.
bool should_precreate_quick_add(AppState& state);

// Has the main thread build the quick-add window, unless it exists or is being built. Any thread;
// an atomic swap of `quick_add_creating` lets only one of concurrent callers ask. The flag is
// cleared when the window is built or its building failed (the creation is then logged);
// `quick_add_pending` is left as it is.
void precreate_quick_add_window(const ShellApp& app);

// Places the window on the monitor under the pointer (else the primary one, else centred).
void place_quick_add(const ShellApp& app);

// Shows the box now when its page is ready, else marks it pending (asking for the window when it
// does not exist). Main thread.
void open_quick_add(const ShellApp& app);

// Sends "quick-add-open" to the box, then shows and focuses it. Main thread.
void present_quick_add(const ShellApp& app);

// Hides the box when it is visible and focused, else opens it. Main thread.
void toggle_quick_add(const ShellApp& app);

// Hides the box when it exists. Main thread.
void hide_quick_add(const ShellApp& app);

// A page reports that it has started: the box's page marks the box ready and serves a pending
// open; the main window's page shows the main window unless the program started hidden, and gets
// the data notice of the start, if there is one, as "data-notice" (once). Other labels do nothing.
// Main thread.
void window_ready(const ShellApp& app, std::string_view label);

// A page's web process has ended on its own and the page is being loaded again: the box's page
// is not ready until it reports again, so an open request waits for it. Other labels do nothing.
// Main thread.
void window_page_lost(const ShellApp& app, std::string_view label);

}  // namespace quorvel
