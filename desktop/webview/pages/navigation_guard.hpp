// Keeps each web view on the program's own pages: other navigations are refused, and link clicks that the link rule names go to the desktop's default handler.
#pragma once

#include <functional>
#include <string>

#include <webkit2/webkit2.h>

namespace quorvel {

// Opens a link outside the program; the default hands it to the desktop's default handler for its
// scheme (GioLinkOpener, with the display's launch context) and logs a failure.
using OpenLink = std::function<void(const std::string& uri)>;

// Refuses every navigation whose URI is not one of the program's pages (a followed link, a
// redirect, a file dropped onto the view) and every new-window request; a click that
// opens_in_system_handler accepts is handed to `open` instead, and the view stays where it is.
void guard_navigation(WebKitWebView* view, OpenLink open);

}  // namespace quorvel
