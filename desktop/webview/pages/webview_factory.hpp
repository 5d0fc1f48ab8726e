// Builds the web view of one window: in the shared session, with the bridge's script and channel, the page policy and the navigation guard, showing index.html.
#pragma once

#include <string>

#include <webkit2/webkit2.h>

#include "bridge/bridge.hpp"
#include "pages/navigation_guard.hpp"
#include "pages/web_session.hpp"

namespace quorvel {

// When a view starts loading its page: as it is made, or once load_program_page is called.
enum class PageStart { Now, Later };

// The view for the window with the label ("main" or "quick-add"), loading the program's
// index.html. Its own user content manager carries the bridge script (document start, main frame,
// the program's pages only) and the channel with replies, attached to `bridge` under the label.
// A view made after the session's first one shares that view's web process.
// Answers a floating reference, for the window to take. Main thread only.
WebKitWebView* create_webview(WebSession& session, Bridge& bridge, const std::string& label, OpenLink open = {},
                              PageStart start = PageStart::Now);

// Starts loading the program's index.html in the view. Main thread only.
void load_program_page(WebKitWebView* view);

}  // namespace quorvel
