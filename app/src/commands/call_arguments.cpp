#include "commands/call_arguments.hpp"

#include <optional>
#include <set>
#include <vector>

#include <fmt/format.h>

namespace quorvel {

namespace {

using tasks_core::CoreError;
using tasks_core::JsonValue;

// Nesting limit of the strict reader; the scan below stops where that reader stops.
constexpr std::size_t kMaxDepth = 128;

// Walks a text that the strict reader refused, to learn in which top-level member the first fault
// lies. It applies the same rules (repeated keys, nesting limit, syntax) and stops at the first
// fault, so both name the same place.
class FaultLocator : public nlohmann::json_sax<nlohmann::json> {
 public:
  // The member of the top-level object whose value (or repeated key) holds the fault.
  std::optional<std::string> member;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }

  bool start_object(std::size_t) override {
    if (!open()) return false;
    keys_.emplace_back(std::set<std::string>{});
    return true;
  }
  bool start_array(std::size_t) override {
    if (!open()) return false;
    keys_.emplace_back(std::nullopt);
    return true;
  }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& k) override {
    if (depth_ == 1) current_ = k;
    auto& keys = keys_.back();
    if (keys && !keys->insert(k).second) return fault();
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return fault(); }

 private:
  bool value() {
    if (depth_ == 1) current_.reset();  // a complete top-level member
    return true;
  }
  bool open() {
    if (depth_ >= kMaxDepth) return fault();
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    keys_.pop_back();
    return value();
  }
  bool fault() {
    if (depth_ >= 1) member = current_;
    return false;
  }

  std::size_t depth_ = 0;
  std::vector<std::optional<std::set<std::string>>> keys_;  // none for an array
  std::optional<std::string> current_;
};

}  // namespace

std::string invalid_args_message(std::string_view command, std::string_view key, std::string_view description) {
  return fmt::format("Invalid argument \"{}\" for command {}: {}", key, command, description);
}

std::string missing_key_message(std::string_view command, std::string_view key) {
  return fmt::format("Command {} is missing the required argument \"{}\"", command, key);
}

std::string missing_state_message(std::string_view command) {
  return fmt::format("Command {} cannot run: the application state is not available", command);
}

tasks_core::Result<JsonValue> read_call_arguments(std::string_view command, std::string_view text) {
  auto parsed = tasks_core::parse_json_strict(text);
  if (parsed.ok()) return parsed;
  const std::string description = tasks_core::core_error_message(parsed.error());

  FaultLocator locator;
  const bool has_bom = text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0;
  if (!has_bom) {
    try {
      nlohmann::json::sax_parse(text.begin(), text.end(), &locator, nlohmann::json::input_format_t::json, true, false);
    } catch (const std::exception&) {
      locator.member.reset();
    }
  }
  if (locator.member) return CoreError::invalid(invalid_args_message(command, *locator.member, description));
  return CoreError::invalid(fmt::format("Invalid arguments for command {}: {}", command, description));
}

}  // namespace quorvel
