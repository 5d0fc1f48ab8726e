/*
 * Reads one headless command line and builds its answer line. read_command_line parses the line as
 * ordered JSON to check the id, call and window. It takes the arguments as the raw text of the
 * "args" member through raw_member, so they reach the command as written, with inner spacing and
 * number spelling intact. raw_member walks the text with a small Scanner that skips whole values
 * by matching quotes and brackets without parsing them. answer_line turns a command reply back
 * into an object holding the id and either the parsed result or the error text.
 */
#include "command_lines.hpp"

#include <cctype>

namespace quorvel::headless {

namespace {

using tasks_core::CoreError;

// A cursor over the text. take, at_end, skip_string and skip_value first step over whitespace, so
// the position they leave is the first character they consumed or looked at.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void skip_space() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' || text_[pos_] == '\n')) {
      ++pos_;
    }
  }
  bool take(char c) {
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool at_end() {
    skip_space();
    return pos_ >= text_.size();
  }
  std::size_t position() const { return pos_; }

  // A string token, quotes included; false when there is none here.
  bool skip_string() {
    skip_space();
    if (pos_ >= text_.size() || text_[pos_] != '"') return false;
    // A backslash steps over the next character, so an escaped quote does not end the string; a
    // string with no closing quote answers false.
    for (++pos_; pos_ < text_.size(); ++pos_) {
      if (text_[pos_] == '\\') {
        ++pos_;
      } else if (text_[pos_] == '"') {
        ++pos_;
        return true;
      }
    }
    return false;
  }

  // One value of any kind; false when the brackets or strings do not close.
  bool skip_value() {
    skip_space();
    if (pos_ >= text_.size()) return false;
    const char c = text_[pos_];
    if (c == '"') return skip_string();
    if (c == '{' || c == '[') {
      // Each opener pushes its closer, and a closer that does not match the top fails. For
      // example, {"a":[1,2]} pushes } then ], pops ] at the first closer and } at the last, and
      // returns with pos_ just past it.
      std::string closers;  // the brackets still to close, innermost last
      while (pos_ < text_.size()) {
        const char d = text_[pos_];
        if (d == '"') {
          if (!skip_string()) return false;
          continue;
        }
        if (d == '{') closers += '}';
        if (d == '[') closers += ']';
        if (d == '}' || d == ']') {
          if (closers.empty() || closers.back() != d) return false;
          closers.pop_back();
        }
        ++pos_;
        if (closers.empty()) return true;
      }
      return false;
    }
    // Any other value, such as a number, true, false or null, runs up to a comma, closing bracket
    // or whitespace without being checked. An empty run, as when a comma comes first, fails.
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}' && text_[pos_] != ']' &&
           !std::isspace(static_cast<unsigned char>(text_[pos_]))) {
      ++pos_;
    }
    return pos_ > start;
  }

  std::string_view slice(std::size_t from, std::size_t to) const { return text_.substr(from, to - from); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

// Looks at top-level members only, and the first member whose key matches wins. Keys are decoded
// by nlohmann, so an escaped key compares by its text. An empty object, malformed text or a
// missing key all answer nullopt.
std::optional<std::string> raw_member(std::string_view object, std::string_view key) {
  Scanner scan(object);
  if (!scan.take('{')) return std::nullopt;
  if (scan.take('}')) return std::nullopt;
  do {
    scan.skip_space();
    const std::size_t key_start = scan.position();
    if (!scan.skip_string()) return std::nullopt;
    const nlohmann::json name = nlohmann::json::parse(scan.slice(key_start, scan.position()), nullptr, false);
    if (!scan.take(':')) return std::nullopt;
    scan.skip_space();
    const std::size_t value_start = scan.position();
    if (!scan.skip_value()) return std::nullopt;
    if (name.is_string() && name.get<std::string>() == key)
      return std::string(scan.slice(value_start, scan.position()));
  } while (scan.take(','));
  return std::nullopt;
}

tasks_core::Result<CommandLineCall> read_command_line(std::string_view line) {
  const nlohmann::ordered_json json = nlohmann::ordered_json::parse(line, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return CoreError::invalid("a command line is one JSON object");
  CommandLineCall call;
  // A missing id becomes JSON null, and an id of any type is echoed back unchanged in the answer.
  call.id = json.contains("id") ? json["id"] : nlohmann::ordered_json(nullptr);
  if (!json.contains("call") || !json["call"].is_string()) return CoreError::invalid("\"call\" must name a command");
  call.name = json["call"].get<std::string>();
  call.window = "main";
  if (json.contains("window")) {
    if (!json["window"].is_string()) return CoreError::invalid("\"window\" must be a window label");
    call.window = json["window"].get<std::string>();
  }
  // A missing or unreadable "args" member becomes the empty object "{}".
  call.arguments = raw_member(line, "args").value_or("{}");
  return call;
}

nlohmann::ordered_json answer_line(const nlohmann::ordered_json& id, const CommandReply& reply) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["id"] = id;
  if (reply.ok) {
    // Parsed back into an ordered value: the keys keep the order the body wrote them in.
    nlohmann::ordered_json result = nlohmann::ordered_json::parse(reply.body, nullptr, false);
    // A successful reply whose body is not JSON is reported as an error that carries the body
    // text.
    if (result.is_discarded()) {
      out["error"] = "the answer is not JSON: " + reply.body;
    } else {
      out["ok"] = std::move(result);
    }
  } else {
    out["error"] = reply.body;
  }
  return out;
}

}  // namespace quorvel::headless
