// Hands events to a page: the shell calls the bridge's deliver with each name and payload's JSON text as arguments.
#pragma once

#include <string>
#include <vector>

#include <webkit2/webkit2.h>

namespace quorvel {

// Calls window.__QUORVEL__.deliver(event, payload) in the view's page. Both travel as string
// arguments of the call, so nothing of the payload (task titles come from the server) is ever read
// as script. `payload_json` must be valid UTF-8. A page without the bridge ignores it.
void deliver_event(WebKitWebView* view, const std::string& event, const std::string& payload_json);

// An event's name and its payload's JSON text, held by the caller.
struct PageEvent {
  const std::string* name;
  const std::string* payload_json;
};

// Delivers the events in their order with one call into the page (one task of the page's, instead
// of one each), under the same rules as deliver_event. Nothing when there are none.
void deliver_events(WebKitWebView* view, const std::vector<PageEvent>& events);

}  // namespace quorvel
