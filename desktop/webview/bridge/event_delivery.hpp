// Hands one event to a page: the shell calls the bridge's deliver with the name and the payload's JSON text as arguments.
#pragma once

#include <string>

#include <webkit2/webkit2.h>

namespace quorvel {

// Calls window.__QUORVEL__.deliver(event, payload) in the view's page. Both travel as string
// arguments of the call, so nothing of the payload (task titles come from the server) is ever read
// as script. `payload_json` must be valid UTF-8. A page without the bridge ignores it.
void deliver_event(WebKitWebView* view, const std::string& event, const std::string& payload_json);

}  // namespace quorvel
