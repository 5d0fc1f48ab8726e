// Hands one event to a page: the shell calls the bridge's deliver with the name and the payload's JSON text as arguments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "bridge/event_chunks.hpp"

namespace quorvel {

// Calls window.__QUORVEL__.deliver(event, payload) in the view's page. Both travel as string
// arguments of the call, so nothing of the payload (task titles come from the server) is ever read
// as script. `payload_json` must be valid UTF-8. A page without the bridge ignores it.
void deliver_event(WebKitWebView* view, const std::string& event, const std::string& payload_json);

// The texts of an event's chunks (head first), each held once in a GLib buffer that every
// window's delivery shares: an event of many megabytes is not copied again per call.
class ChunkTexts {
 public:
  explicit ChunkTexts(EventChunks chunks);
  ~ChunkTexts();
  ChunkTexts(const ChunkTexts&) = delete;
  ChunkTexts& operator=(const ChunkTexts&) = delete;

  const std::string& key() const { return key_; }
  const std::vector<GBytes*>& texts() const { return texts_; }

 private:
  std::string key_;
  std::vector<GBytes*> texts_;
};

// Calls window.__QUORVEL__.deliverChunk(event, key, id, index, count, text) once for each text of
// `chunks`, in order, each a call of its own; `id` tells this delivery's chunks from those of
// others. The page parses one chunk a task and hands the event on whole once the last has come.
void deliver_event_chunks(WebKitWebView* view, const std::string& event, const ChunkTexts& chunks, std::uint32_t id);

// Calls window.__QUORVEL__.deliverAnswerChunk(id, key, index, count, text) once for each text of
// `chunks`, in order, each a call of its own: the answer of a call, sent ahead of its reply (the
// number `id`). The bridge script parses each chunk as it comes and settles the call once it holds
// the reply and every chunk.
void deliver_answer_chunks(WebKitWebView* view, const ChunkTexts& chunks, std::uint32_t id);

}  // namespace quorvel
