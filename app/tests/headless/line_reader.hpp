// Lines of JSON read from standard input on the main loop, each handed to the handler of the first key it holds.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvel::headless {

class LineReader {
 public:
  using Handler = std::function<void(const nlohmann::json& line)>;
  // Receives the line as read, for handlers that must see its text as written.
  using TextHandler = std::function<void(const std::string& text)>;

  // `on_error` receives the text of a line that is not a JSON object or holds none of the keys;
  // `on_end` runs once when standard input ends.
  LineReader(std::function<void(const std::string&)> on_error, std::function<void()> on_end);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // A line that holds `key` (an object member) goes to `handler`. Keys are tried in the order
  // they were added; the first one present wins.
  void on(std::string key, Handler handler);
  void on_text(std::string key, TextHandler handler);

  // Starts watching standard input on the default main context.
  void start();

  // Hands one line to its handler (what start() does with each line it reads).
  void handle(const std::string& line);

 private:
  static int on_readable(int fd, unsigned condition, void* self);

  std::vector<std::pair<std::string, std::function<void(const nlohmann::json&, const std::string&)>>> handlers_;
  std::function<void(const std::string&)> on_error_;
  std::function<void()> on_end_;
  std::string buffer_;
  unsigned source_ = 0;
};

}  // namespace quorvel::headless
