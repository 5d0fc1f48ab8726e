#include "bridge/event_chunks.hpp"

namespace quorvel {
namespace {

constexpr std::size_t kBad = std::string_view::npos;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The reader of one payload: each step answers the position after what it read, or kBad.
class Scan {
 public:
  explicit Scan(std::string_view text) : text_(text) {}

  char at(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

  std::size_t space(std::size_t i) const {
    while (i < text_.size() && is_space(text_[i])) ++i;
    return i;
  }

  // From the opening quote at i to after its closing quote (a backslash takes the next character
  // with it).
  std::size_t string(std::size_t i) const {
    for (++i; i < text_.size(); ++i) {
      const char c = text_[i];
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        return i + 1;
      }
    }
    return kBad;
  }

  // One value (string, object, array or scalar) starting at i: one pass over its bytes.
  std::size_t value(std::size_t i) const {
    const char c = at(i);
    if (c == '"') return string(i);
    if (c == '{' || c == '[') {
      const char* const data = text_.data();
      const std::size_t size = text_.size();
      int depth = 0;
      bool in_string = false;
      for (; i < size; ++i) {
        const char d = data[i];
        if (in_string) {
          if (d == '\\') {
            ++i;
          } else if (d == '"') {
            in_string = false;
          }
        } else if (d == '"') {
          in_string = true;
        } else if (d == '{' || d == '[') {
          ++depth;
        } else if ((d == '}' || d == ']') && --depth == 0) {
          return i + 1;
        }
      }
      return kBad;
    }
    const std::size_t start = i;
    while (i < text_.size() && !is_space(text_[i]) && text_[i] != ',' && text_[i] != ']' && text_[i] != '}') ++i;
    return i > start ? i : kBad;
  }

 private:
  std::string_view text_;
};

}  // namespace

std::optional<EventChunks> cut_event_payload(std::string_view json, std::size_t chunk_bytes) {
  if (json.size() <= chunk_bytes || chunk_bytes == 0) return std::nullopt;
  const Scan scan(json);
  std::size_t i = scan.space(0);
  if (scan.at(i) != '{') return std::nullopt;
  i = scan.space(i + 1);
  while (scan.at(i) == '"') {
    const std::size_t key_end = scan.string(i);
    if (key_end == kBad) return std::nullopt;
    const std::string_view key = json.substr(i + 1, key_end - i - 2);
    i = scan.space(key_end);
    if (scan.at(i) != ':') return std::nullopt;
    const std::size_t value_start = scan.space(i + 1);
    if (scan.at(value_start) == '[' && key.find('\\') == std::string_view::npos) {
      EventChunks chunks;
      std::size_t chunk_start = kBad;
      std::size_t last_end = kBad;
      std::size_t j = scan.space(value_start + 1);
      std::size_t value_end = kBad;
      if (scan.at(j) == ']') value_end = j + 1;
      while (value_end == kBad) {
        const std::size_t end = scan.value(j);
        if (end == kBad) return std::nullopt;
        if (chunk_start == kBad) chunk_start = j;
        last_end = end;
        if (end - chunk_start >= chunk_bytes) {
          chunks.arrays.push_back("[" + std::string(json.substr(chunk_start, end - chunk_start)) + "]");
          chunk_start = kBad;
        }
        j = scan.space(end);
        if (scan.at(j) == ',') {
          j = scan.space(j + 1);
        } else if (scan.at(j) == ']') {
          value_end = j + 1;
        } else {
          return std::nullopt;
        }
      }
      const bool has_elements = last_end != kBad;
      if (has_elements && value_end - value_start > chunk_bytes) {
        if (chunk_start != kBad) {
          chunks.arrays.push_back("[" + std::string(json.substr(chunk_start, last_end - chunk_start)) + "]");
        }
        chunks.key = std::string(key);
        chunks.head.reserve(json.size() - (value_end - value_start) + 2);
        chunks.head.append(json.substr(0, value_start)).append("[]").append(json.substr(value_end));
        return chunks;
      }
      i = value_end;
    } else {
      i = scan.value(value_start);
      if (i == kBad) return std::nullopt;
    }
    i = scan.space(i);
    if (scan.at(i) != ',') return std::nullopt;
    i = scan.space(i + 1);
  }
  return std::nullopt;
}

}  // namespace quorvel
