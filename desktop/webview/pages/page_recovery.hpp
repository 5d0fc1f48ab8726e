// Brings a window's page back when its web process ends on its own (a crash, the memory limit): the page is loaded again, and after repeated crashes in a short time the window shows a message instead.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

namespace quorvel {

// What the window shows once its page is given up.
inline constexpr std::string_view kPageGivenUpText =
    "Quorvel's window stopped working: its page crashed several times in a short time.\n"
    "Your tasks and the changes not yet sent to the server are kept.\n"
    "Quit Quorvel and start it again.";

// Watches the view of the window with `label`. Everything the program holds (the store, the
// changes waiting to be sent, the settings) lives outside the page and stays; the reloaded page
// asks for it afresh. `page_lost` runs on each such end, before the page is loaded again or given
// up. Each end is logged. Main thread only.
void recover_crashed_pages(WebKitWebView* view, const std::string& label,
                           std::function<void(const std::string&)> page_lost);

}  // namespace quorvel
