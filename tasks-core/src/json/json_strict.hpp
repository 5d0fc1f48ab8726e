// Strict JSON reading (no repeated keys, no byte order mark, no trailing text) with typed field readers, and safe writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace tasks_core {

// Parsed JSON keeps the keys of each object in document order.
using JsonValue = nlohmann::ordered_json;

// Parses one JSON text. Refuses (CoreError::Invalid, texts in the style of serde_json):
//   a byte order mark            "unexpected byte order mark at line 1 column 1"
//   text after the value         "trailing characters at line 1 column 5"
//   a key repeated in any object "duplicate field `summary`"
//   nesting deeper than 128      "recursion limit exceeded"
//   any other syntax fault       "expected value at line 1 column 1", "EOF while parsing an object at ...", ...
// Strings are checked to be valid UTF-8. Integers beyond 64 bits read as floating-point numbers.
Result<JsonValue> parse_json_strict(std::string_view text);

// Writes JSON without ever throwing: invalid UTF-8 in a string is replaced by U+FFFD. Compact when
// `indent` is negative, else pretty-printed with that many spaces per level.
std::string to_json_text(const JsonValue& value, int indent = -1);
std::string to_json_text(const nlohmann::json& value, int indent = -1);

// ---------------------------------------------------------------------------------------------
// Value readers: one JSON value to one C++ value. Errors are CoreError::Invalid with texts such as
//   invalid type: string "x", expected u32
//   invalid type: floating point `2.0`, expected u8
//   invalid value: integer `256`, expected u8
// A fraction or an exponent makes a floating-point number, which no integer reader takes.

// How an error text names a value: `string "x"`, `integer `5``, `floating point `2.5``,
// `boolean `true``, `null`, `sequence`, `map`.
std::string json_unexpected(const JsonValue& value);
// "invalid type: {json_unexpected(value)}, expected {expected}"
CoreError json_invalid_type(const JsonValue& value, std::string_view expected);

Result<std::string> read_string(const JsonValue& value);
Result<bool> read_bool(const JsonValue& value);
Result<std::uint8_t> read_u8(const JsonValue& value);
Result<std::uint32_t> read_u32(const JsonValue& value);
Result<std::uint64_t> read_u64(const JsonValue& value);
Result<std::int64_t> read_i64(const JsonValue& value);

// A unit enumeration variant: the text itself, or an object whose only key is the text and whose
// value is null. Answers the index of the variant in `variants`. An unknown text gives
// "unknown variant `x`, expected one of `a`, `b`, `c`" ("expected `a` or `b`" for two).
// `expected` names the enumeration in type errors, e.g. "a task status (needs-action, in-process, completed or cancelled)".
Result<std::size_t> read_unit_variant(const JsonValue& value, std::string_view expected,
                                      std::initializer_list<std::string_view> variants);

// Refuses anything but an object, naming the record: "invalid type: null, expected an object describing the new task".
Status expect_object(const JsonValue& value, std::string_view expected);

template <class R>
struct json_result_value;
template <class T>
struct json_result_value<Result<T>> {
  using type = T;
};
// The value type a reader function produces: T for a reader answering Result<T>.
template <class F>
using json_read_t = typename json_result_value<std::invoke_result_t<F, const JsonValue&>>::type;

// A JSON array whose elements all read with `read_element`; one bad element refuses the whole list.
template <class F>
Result<std::vector<json_read_t<F>>> read_list(const JsonValue& value, F read_element) {
  if (!value.is_array()) return json_invalid_type(value, "a sequence");
  std::vector<json_read_t<F>> out;
  out.reserve(value.size());
  for (const JsonValue& element : value) {
    auto item = read_element(element);
    if (!item.ok()) return std::move(item).error();
    out.push_back(std::move(item).value());
  }
  return out;
}

Result<std::vector<std::string>> read_string_list(const JsonValue& value);

// ---------------------------------------------------------------------------------------------
// Field readers for records.

// A three-state field: the key absent, JSON null, or a value.
template <class T>
class Nullable {
 public:
  enum class State : std::uint8_t { Absent, Null, Value };

  Nullable() = default;
  static Nullable null() { return Nullable(State::Null); }
  Nullable(T value) : state_(State::Value), value_(std::move(value)) {}

  State state() const { return state_; }
  bool is_absent() const { return state_ == State::Absent; }
  bool is_null() const { return state_ == State::Null; }
  bool has_value() const { return state_ == State::Value; }
  const T& value() const { return *value_; }
  T& value() { return *value_; }
  // The value, or nothing for both absent and null.
  const std::optional<T>& as_optional() const { return value_; }

  bool operator==(const Nullable&) const = default;

 private:
  explicit Nullable(State state) : state_(state) {}
  State state_ = State::Absent;
  std::optional<T> value_;
};

// Reads the fields of one JSON object by key. Keys are matched exactly; keys that are not asked for
// are ignored whatever they hold. Reading goes on after a failure (answering defaults) so a record
// is written as a plain sequence of reads followed by one check of `status()`:
//
//   JsonFields fields(value, "an object with serverUrl, username and password");
//   args.server_url = fields.required("serverUrl", read_string);
//   args.accept_invalid_certs = fields.required("acceptInvalidCerts", read_bool);
//   if (!fields.ok()) return fields.error();
//
// The JSON value must outlive the reader. The error kept is the one of the earliest key in the document; a missing field counts after all
// present keys. A value error names its key: "invalid type: string \"x\", expected u8 for key `priority`";
// a missing one reads "missing field `listId`".
class JsonFields {
 public:
  JsonFields(const JsonValue& value, std::string_view expected);

  // The field's JSON value, or null when the key is absent (or the value is not an object).
  const JsonValue* find(std::string_view key) const;
  bool has(std::string_view key) const { return find(key) != nullptr; }

  // The key must be present; its value (null included) goes to `read`.
  template <class F>
  json_read_t<F> required(std::string_view key, F read) {
    std::size_t index = 0;
    const JsonValue* v = locate(key, index);
    if (!v) {
      missing(key);
      return json_read_t<F>{};
    }
    return take(key, index, read(*v));
  }

  // Absent or null: nothing.
  template <class F>
  std::optional<json_read_t<F>> optional(std::string_view key, F read) {
    std::size_t index = 0;
    const JsonValue* v = locate(key, index);
    if (!v || v->is_null()) return std::nullopt;
    auto r = read(*v);
    if (!r.ok()) {
      fail(index, key, std::move(r).error());
      return std::nullopt;
    }
    return std::move(r).value();
  }

  // Absent, null or a value, told apart.
  template <class F>
  Nullable<json_read_t<F>> nullable(std::string_view key, F read) {
    std::size_t index = 0;
    const JsonValue* v = locate(key, index);
    if (!v) return {};
    if (v->is_null()) return Nullable<json_read_t<F>>::null();
    auto r = read(*v);
    if (!r.ok()) {
      fail(index, key, std::move(r).error());
      return {};
    }
    return Nullable<json_read_t<F>>(std::move(r).value());
  }

  // Absent: the fallback. Present (null included): read.
  template <class F, class U>
  json_read_t<F> value_or(std::string_view key, F read, U&& fallback) {
    std::size_t index = 0;
    const JsonValue* v = locate(key, index);
    if (!v) return json_read_t<F>(std::forward<U>(fallback));
    return take(key, index, read(*v));
  }

  bool ok() const { return !error_.has_value(); }
  // Only when !ok().
  const CoreError& error() const { return *error_; }
  Status status() const;

 private:
  const JsonValue* locate(std::string_view key, std::size_t& index) const;
  void missing(std::string_view key);
  void fail(std::size_t index, std::string_view key, CoreError error);
  void record(std::size_t order, CoreError error);

  template <class T>
  T take(std::string_view key, std::size_t index, Result<T>&& r) {
    if (r.ok()) return std::move(r).value();
    fail(index, key, std::move(r).error());
    return T{};
  }

  const JsonValue* object_ = nullptr;
  std::optional<CoreError> error_;
  std::size_t error_order_ = std::numeric_limits<std::size_t>::max();
};

}  // namespace tasks_core
