// Command lines sent to a running quorvel-headless, and their answer lines read back as printed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "headless_fixture.hpp"

namespace quorvel::test {

class CommandDriver {
 public:
  explicit CommandDriver(Headless& headless) : headless_(headless) {}

  // Sends {"id":N,"call":name,"args":<arguments as written>,"window":window}; answers N.
  int send(const std::string& name, const std::string& arguments = "{}", const std::string& window = "main") {
    const int id = ++last_id_;
    headless_.send_text(R"({"id":)" + std::to_string(id) + R"(,"call":)" + nlohmann::json(name).dump() + R"(,"args":)" +
                        arguments + R"(,"window":)" + nlohmann::json(window).dump() + "}");
    return id;
  }

  // Reads up to the answer of `id` and gives it as printed; the lines before it go to `others`.
  std::string answer_of(int id, std::vector<std::string>* others = nullptr) {
    while (auto text = headless_.read_text()) {
      const nlohmann::json line = nlohmann::json::parse(*text, nullptr, false);
      if (answers(line, id)) return *text;
      if (others) others->push_back(*text);
    }
    ADD_FAILURE() << "no answer to call " << id;
    return {};
  }

  std::string call(const std::string& name, const std::string& arguments = "{}", const std::string& window = "main",
                   std::vector<std::string>* others = nullptr) {
    return answer_of(send(name, arguments, window), others);
  }

  // True when the line is the answer of call `id`.
  static bool answers(const nlohmann::json& line, int id) {
    return line.is_object() && line.contains("id") && line["id"] == id &&
           (line.contains("ok") || line.contains("error"));
  }

 private:
  Headless& headless_;
  int last_id_ = 0;
};

// The answer lines as the driver prints them.
inline std::string ok_line(int id, const std::string& result_json) {
  return R"({"id":)" + std::to_string(id) + R"(,"ok":)" + result_json + "}";
}
inline std::string error_line(int id, const std::string& text) {
  nlohmann::ordered_json line{{"id", id}, {"error", text}};
  return line.dump();
}

}  // namespace quorvel::test
