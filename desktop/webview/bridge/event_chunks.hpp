// A large event payload cut into chunks the page parses one at a time, so that no single task of the page parses it all.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The payload size from which an event travels in chunks, and the size each array chunk reaches
// before the next begins (a chunk holds whole elements, so one may be longer).
inline constexpr std::size_t kEventChunkBytes = 256 * 1024;

// A JSON object payload with one array member cut at its elements. `head` is the payload with that
// member's array left empty (same members, same order); each of `arrays` is a JSON array of the
// next elements, in order. Pushing the elements of every array into head[key], in order, gives
// the payload back.
struct EventChunks {
  std::string key;
  std::string head;
  std::vector<std::string> arrays;
};

// Cuts the first member of the top-level object whose array text is longer than `chunk_bytes` into
// arrays of about that size. None when the payload is no longer than `chunk_bytes`, is not an
// object, holds no such member (or only one under a key written with escapes), or is not
// well-formed enough to cut safely; the payload then travels whole.
std::optional<EventChunks> cut_event_payload(std::string_view json, std::size_t chunk_bytes = kEventChunkBytes);

}  // namespace quorvel
