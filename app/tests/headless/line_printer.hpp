// One JSON value per line on standard output, from any thread.
#pragma once

#include <mutex>

#include <nlohmann/json.hpp>

namespace quorvel::headless {

class LinePrinter {
 public:
  // Writes the value as one compact line and flushes it.
  void print(const nlohmann::ordered_json& line);

 private:
  std::mutex mutex_;
};

}  // namespace quorvel::headless
