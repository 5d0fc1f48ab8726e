/*
 * Cuts quoted text to `count` characters, adding an ellipsis and the full byte size when anything
 * was cut.
 */
#include "text/shortened.hpp"

#include "text/text.hpp"

namespace tasks_core {

std::string shortened(std::string_view text, std::size_t count) {
  const std::string_view prefix = utf8_prefix(text, count);
  if (prefix.size() == text.size()) return std::string(text);
  return std::string(prefix) + "\u2026 (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace tasks_core
