// Strict JSON reader on nlohmann-json's SAX interface, typed value readers and non-throwing writing.
#include "json/json_strict.hpp"

#include <memory>
#include <unordered_set>

#include <fmt/format.h>

#include "text/text.hpp"

namespace tasks_core {

namespace {

// A container is refused when this many are already open, so the root plus 127 nested levels read
// and the 129th container fails with "recursion limit exceeded".
constexpr std::size_t kMaxDepth = 128;
// Objects up to this many keys are checked for repeats by a scan; larger ones keep a key set.
constexpr std::size_t kScanLimit = 16;

// "at line L column C" for the byte at 1-based offset `position` (clamped to the text).
std::string location(std::string_view text, std::size_t position) {
  if (position > text.size()) position = text.size();
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i + 1 < position; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return fmt::format("at line {} column {}", line, position - line_start);
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

// Turns nlohmann-json's description of a syntax fault into a short serde_json-style text.
std::string describe_syntax_error(std::string_view what) {
  // what(): "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error while
  // parsing <context> - <problem>; last read: '...'; expected <token>"
  std::string_view context;
  // 14 is the length of "while parsing "; the context runs up to " - ", so "while parsing object
  // key - ..." gives "object key".
  if (auto at = what.find("while parsing "); at != std::string_view::npos) {
    context = what.substr(at + 14);
    context = context.substr(0, context.find(" - "));
  }
  const bool in_object = context == "object" || context == "object key" || context == "object separator";
  // The end-of-input test must come before the "expected end of input" test, which "unexpected end
  // of input" also contains; an unclosed string is reported as such whatever the context.
  if (contains(what, "unexpected end of input") || contains(what, "missing closing quote")) {
    if (contains(what, "missing closing quote")) return "EOF while parsing a string";
    if (in_object) return "EOF while parsing an object";
    if (context == "array") return "EOF while parsing a list";
    return "EOF while parsing a value";
  }
  if (contains(what, "expected end of input")) return "trailing characters";
  if (contains(what, "invalid string: control character")) {
    return "control character (\\u0000-\\u001F) found while parsing a string";
  }
  if (contains(what, "ill-formed UTF-8")) return "invalid unicode code point";
  if (contains(what, "surrogate")) return "lone surrogate in hex escape";
  if (contains(what, "must be followed by 4 hex digits") || contains(what, "forbidden character after backslash")) {
    return "invalid escape";
  }
  // A literal whose last read starts with '-' is reported as a number, like the tokenizer's own
  // number faults.
  if (contains(what, "invalid number") || contains(what, "invalid literal; last read: '-")) return "invalid number";
  if (contains(what, "number overflow")) return "number out of range";
  // Faults with no known problem text fall back on the context alone, and on "expected value"
  // outside any container.
  if (context == "object key") return "key must be a string";
  if (context == "object separator") return "expected `:`";
  if (context == "object") return "expected `,` or `}`";
  if (context == "array") return "expected `,` or `]`";
  return "expected value";
}

// Builds the document tree while refusing repeated keys and excessive nesting.
class StrictBuilder : public nlohmann::json_sax<JsonValue> {
 public:
  // The text is kept only to turn the parser's byte positions into line and column.
  explicit StrictBuilder(std::string_view text) : text_(text) {}

  JsonValue root;
  // Holds the first refusal only; key, open and parse_error all set it, and a set error makes
  // parsing stop.
  std::optional<std::string> error;

  // Every scalar goes through add, which places it in the root, the open array or the slot its key
  // made.
  bool null() override { return add(JsonValue(nullptr)) != nullptr; }
  bool boolean(bool v) override { return add(JsonValue(v)) != nullptr; }
  bool number_integer(number_integer_t v) override { return add(JsonValue(v)) != nullptr; }
  bool number_unsigned(number_unsigned_t v) override { return add(JsonValue(v)) != nullptr; }
  bool number_float(number_float_t v, const string_t&) override { return add(JsonValue(v)) != nullptr; }
  bool string(string_t& v) override { return add(JsonValue(std::move(v))) != nullptr; }
  bool binary(binary_t& v) override { return add(JsonValue::binary(std::move(v))) != nullptr; }

  // The size hint is not used; open checks the depth before the container is placed.
  bool start_object(std::size_t) override { return open(JsonValue::object()); }
  bool start_array(std::size_t) override { return open(JsonValue::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  // The object being filled is always the last frame, and its last entry is the slot the next
  // value goes into.
  bool key(string_t& k) override {
    Frame& frame = frames_.back();
    auto& object = frame.value->get_ref<JsonValue::object_t&>();
    bool repeated = false;
    if (frame.keys) {
      repeated = !frame.keys->insert(k).second;
    } else {
      for (const auto& entry : object) {
        if (entry.first == k) {
          repeated = true;
          break;
        }
      }
      // An object holding 16 keys with no repeat switches to a set built from all its keys plus
      // the new one: the 17th key is the first one checked by the set.
      if (!repeated && object.size() >= kScanLimit) {
        frame.keys = std::make_unique<std::unordered_set<std::string>>();
        for (const auto& entry : object) frame.keys->insert(entry.first);
        frame.keys->insert(k);
      }
    }
    if (repeated) {
      error = fmt::format("duplicate field `{}`", k);
      return false;
    }
    // The key is new, so append directly instead of the map's own (linear) lookup.
    using Entries = JsonValue::object_t::Container;
    // The object's storage is a plain container of entries, so the key is appended with a null
    // placeholder that add later fills through back().
    static_cast<Entries&>(object).emplace_back(std::move(k), nullptr);
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    // Only the first error is kept; answering false stops the parse.
    if (!error) error = describe_syntax_error(ex.what()) + " " + location(text_, position);
    return false;
  }

 private:
  struct Frame {
    JsonValue* value;
    std::unique_ptr<std::unordered_set<std::string>> keys;
  };

  // Places a value where the document expects it and answers where it now lives.
  JsonValue* add(JsonValue&& v) {
    // With no container open, the value is the root of the document.
    if (frames_.empty()) {
      root = std::move(v);
      return &root;
    }
    JsonValue& parent = *frames_.back().value;
    // Pointers into a parent stay valid because only the innermost open container grows: an
    // ancestor is never added to while a child of it is open.
    if (parent.is_array()) {
      parent.get_ref<JsonValue::array_t&>().push_back(std::move(v));
      return &parent.get_ref<JsonValue::array_t&>().back();
    }
    JsonValue& slot = parent.get_ref<JsonValue::object_t&>().back().second;
    slot = std::move(v);
    return &slot;
  }

  bool open(JsonValue&& container) {
    // Checked before add, so a refused container is never placed in the tree.
    if (frames_.size() >= kMaxDepth) {
      error = "recursion limit exceeded";
      return false;
    }
    JsonValue* placed = add(std::move(container));
    frames_.push_back(Frame{placed, nullptr});
    return true;
  }

  bool close() {
    // The parser pairs each end with its start, so a frame is always there to pop.
    frames_.pop_back();
    return true;
  }

  std::string_view text_;
  std::vector<Frame> frames_;
};

std::string float_text(double v) {
  std::string text = fmt::format("{}", v);
  // fmt writes 1.0 as "1", so ".0" is added to keep it a float; "1e+20", "inf" and "nan" already
  // hold a marker and are left as they are.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";  // n: inf, nan
  return text;
}

// Non-negative numbers may arrive as unsigned and negative ones as signed; each is checked against
// Int's range, so read_u8 of 300 gives "invalid value: integer `300`, expected u8" and any float
// is an invalid type.
template <class Int>
Result<Int> read_integer(const JsonValue& value, std::string_view expected) {
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
      return CoreError::invalid(fmt::format("invalid value: integer `{}`, expected {}", v, expected));
    }
    return static_cast<Int>(v);
  }
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    // For an unsigned target a negative value is refused before the cast that compares magnitudes.
    if constexpr (std::is_unsigned_v<Int>) {
      if (v < 0) return CoreError::invalid(fmt::format("invalid value: integer `{}`, expected {}", v, expected));
      if (static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
        return CoreError::invalid(fmt::format("invalid value: integer `{}`, expected {}", v, expected));
      }
    } else {
      if (v < static_cast<std::int64_t>(std::numeric_limits<Int>::min()) ||
          v > static_cast<std::int64_t>(std::numeric_limits<Int>::max())) {
        return CoreError::invalid(fmt::format("invalid value: integer `{}`, expected {}", v, expected));
      }
    }
    return static_cast<Int>(v);
  }
  return json_invalid_type(value, expected);
}

template <class Json>
std::string dump_safely(const Json& value, int indent) {
  try {
    // The replace handler writes invalid UTF-8 as a replacement character instead of throwing, and
    // non-ASCII text is written as it is.
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
  } catch (const std::exception&) {
    return "null";  // only allocation failure is left to throw here
  }
}

}  // namespace

Result<JsonValue> parse_json_strict(std::string_view text) {
  // The byte order mark is refused before parsing, with its own message.
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    return CoreError::invalid("unexpected byte order mark at line 1 column 1");
  }
  StrictBuilder builder(text);
  bool ok = false;
  try {
    // Strict mode makes the parser require that the whole input be consumed, and comments are not
    // accepted.
    ok = JsonValue::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true, false);
  } catch (const std::exception& e) {
    return CoreError::invalid(std::string("unreadable JSON: ") + e.what());
  }
  if (!ok || builder.error) {
    // A failure that left no message is reported as a missing value at the start.
    return CoreError::invalid(builder.error ? *builder.error : std::string("expected value at line 1 column 1"));
  }
  // The tokenizer takes a NUL byte for the end of the input. Inside a string it is refused as a
  // control character, so after a value that read it can only follow the root value: trailing text.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    // nul + 1 turns the 0-based index into the 1-based position location expects.
    return CoreError::invalid("trailing characters " + location(text, nul + 1));
  }
  return std::move(builder.root);
}

std::string to_json_text(const JsonValue& value, int indent) { return dump_safely(value, indent); }
std::string to_json_text(const nlohmann::json& value, int indent) { return dump_safely(value, indent); }

std::string json_unexpected(const JsonValue& value) {
  switch (value.type()) {
    case JsonValue::value_t::null:
      return "null";
    case JsonValue::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    case JsonValue::value_t::number_integer:
      return fmt::format("integer `{}`", value.get<std::int64_t>());
    case JsonValue::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case JsonValue::value_t::number_float:
      return fmt::format("floating point `{}`", float_text(value.get<double>()));
    case JsonValue::value_t::string: {
      // A message quotes what it met, which may be a value of any length: it keeps the start.
      constexpr std::size_t kQuoted = 100;
      const std::string& text = value.get_ref<const std::string&>();
      const std::string_view start = utf8_prefix(text, kQuoted);
      if (start.size() == text.size()) return "string " + dump_safely(value, -1);
      std::string quoted = dump_safely(JsonValue(std::string(start)), -1);
      // The ellipsis goes just before the closing quotation mark, which is the last byte of the
      // dumped text.
      quoted.insert(quoted.size() - 1, "\u2026");
      return "string " + quoted;
    }
    case JsonValue::value_t::array:
      return "sequence";
    case JsonValue::value_t::object:
      return "map";
    case JsonValue::value_t::binary:
      return "byte array";
    case JsonValue::value_t::discarded:
      break;
  }
  return "unknown value";
}

CoreError json_invalid_type(const JsonValue& value, std::string_view expected) {
  return CoreError::invalid(fmt::format("invalid type: {}, expected {}", json_unexpected(value), expected));
}

Result<std::string> read_string(const JsonValue& value) {
  if (!value.is_string()) return json_invalid_type(value, "a string");
  return value.get_ref<const std::string&>();
}

Result<bool> read_bool(const JsonValue& value) {
  if (!value.is_boolean()) return json_invalid_type(value, "a boolean");
  return value.get<bool>();
}

Result<std::uint8_t> read_u8(const JsonValue& value) { return read_integer<std::uint8_t>(value, "u8"); }
Result<std::uint32_t> read_u32(const JsonValue& value) { return read_integer<std::uint32_t>(value, "u32"); }
Result<std::uint64_t> read_u64(const JsonValue& value) { return read_integer<std::uint64_t>(value, "u64"); }
Result<std::int64_t> read_i64(const JsonValue& value) { return read_integer<std::int64_t>(value, "i64"); }

// Accepts a name as a string or as a map of one key with a null value, and answers the name's
// index in the list: for variants {"a", "b", "c"}, "b" gives 1.
Result<std::size_t> read_unit_variant(const JsonValue& value, std::string_view expected,
                                      std::initializer_list<std::string_view> variants) {
  const std::string* name = nullptr;
  if (value.is_string()) {
    name = &value.get_ref<const std::string&>();
  } else if (value.is_object()) {
    if (value.size() != 1) {
      return CoreError::invalid("invalid value: map, expected map with a single key");
    }
    const auto entry = value.items().begin();
    if (!entry.value().is_null()) return json_invalid_type(entry.value(), "unit variant");
    name = &entry.key();
  } else {
    return json_invalid_type(value, expected);
  }
  std::size_t index = 0;
  for (std::string_view variant : variants) {
    if (variant == *name) return index;
    ++index;
  }
  std::string message = fmt::format("unknown variant `{}`, ", *name);
  // The message lists the expected names in a form that depends on how many there are: none, one,
  // two, or three and more.
  if (variants.size() == 0) {
    message += "there are no variants";
  } else if (variants.size() == 1) {
    message += fmt::format("expected `{}`", *variants.begin());
  } else if (variants.size() == 2) {
    message += fmt::format("expected `{}` or `{}`", *variants.begin(), *(variants.begin() + 1));
  } else {
    message += "expected one of ";
    bool first = true;
    for (std::string_view variant : variants) {
      if (!first) message += ", ";
      first = false;
      message += fmt::format("`{}`", variant);
    }
  }
  return CoreError::invalid(std::move(message));
}

Status expect_object(const JsonValue& value, std::string_view expected) {
  if (value.is_object()) return {};
  return json_invalid_type(value, expected);
}

Result<std::vector<std::string>> read_string_list(const JsonValue& value) { return read_list(value, read_string); }

JsonFields::JsonFields(const JsonValue& value, std::string_view expected) {
  if (value.is_object()) {
    object_ = &value;
  } else {
    // Order 0 makes the refusal of the record itself outrank every later field error.
    record(0, json_invalid_type(value, expected));
  }
}

const JsonValue* JsonFields::find(std::string_view key) const {
  std::size_t index = 0;
  return locate(key, index);
}

const JsonValue* JsonFields::locate(std::string_view key, std::size_t& index) const {
  if (!object_) return nullptr;
  const auto& object = object_->get_ref<const JsonValue::object_t&>();
  // A linear scan in the object's own order; the index found orders errors by where the key lies.
  for (std::size_t i = 0; i < object.size(); ++i) {
    const auto& entry = object.begin()[static_cast<std::ptrdiff_t>(i)];
    if (entry.first == key) {
      index = i;
      return &entry.second;
    }
  }
  return nullptr;
}

void JsonFields::missing(std::string_view key) {
  if (!object_) return;  // the record itself was refused already
  // The order just below the maximum lets any field error at a real index win over a missing
  // field.
  record(std::numeric_limits<std::size_t>::max() - 1, CoreError::invalid(fmt::format("missing field `{}`", key)));
}

void JsonFields::fail(std::size_t index, std::string_view key, CoreError error) {
  // The key is appended only once, even when the error already names a key.
  if (error.text.find(" for key `") == std::string::npos) error.text += fmt::format(" for key `{}`", key);
  record(index, std::move(error));
}

void JsonFields::record(std::size_t order, CoreError error) {
  // The error with the lowest order is kept; on a tie the first one recorded stays.
  if (error_ && order >= error_order_) return;
  error_ = std::move(error);
  error_order_ = order;
}

Status JsonFields::status() const {
  if (error_) return *error_;
  return {};
}

}  // namespace tasks_core
