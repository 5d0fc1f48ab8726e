// Hands one event to a page: the shell calls the bridge's deliver with the name and the payload's JSON text as arguments.
#pragma once

#include <cstdint>
#include <string>

#include <webkit2/webkit2.h>

#include "event_chunks.hpp"

namespace quorvel {

// Calls window.__QUORVEL__.deliver(event, payload) in the view's page. Both travel as string
// arguments of the call, so nothing of the payload (task titles come from the server) is ever read
// as script. `payload_json` must be valid UTF-8. A page without the bridge ignores it.
void deliver_event(WebKitWebView* view, const std::string& event, const std::string& payload_json);

// Calls window.__QUORVEL__.deliverChunk(event, key, id, index, count, text) once for the head
// (index 0) and once for each array of `chunks`, in order, each a call of its own; `id` tells this
// event's chunks from those of others. The page parses one chunk a task and hands the event on
// whole once the last has come.
void deliver_event_chunks(WebKitWebView* view, const std::string& event, const EventChunks& chunks, std::uint32_t id);

}  // namespace quorvel
