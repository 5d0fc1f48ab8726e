#include "line_printer.hpp"

#include <cstdio>
#include <string>

namespace quorvel::headless {

void LinePrinter::print(const nlohmann::ordered_json& line) {
  // Invalid UTF-8 in a text is replaced rather than thrown at.
  const std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  std::lock_guard lock(mutex_);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace quorvel::headless
