// A strict pull reader of JSON text for large files: values are read in document order straight into records, without a tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tasks_core {

// Reads one JSON text value by value. The rules are those of the strict reader (json_strict.hpp):
// a byte order mark, text after the root value (other than space, tab, line feed and carriage
// return), invalid UTF-8 in a string, a lone surrogate escape and nesting deeper than 128 are all
// refused. Repeated keys are handed to the caller, who decides what they mean.
//
// Every call answers false once the reader has failed; the first failure is kept with its place in
// the text ("expected value at line 1 column 3"). Typical use:
//
//   JsonPull json(text);
//   if (json.begin_object("struct Root")) {
//     while (json.next_member(key)) { if (key == "a") json.read_string(a); else json.skip_value(); }
//   }
//   json.finish();
//   if (json.failed()) ... json.error() ...
class JsonPull {
 public:
  enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object, End, Invalid };

  // One number as written: a non-negative integer, a negative integer, or anything else (a
  // fraction, an exponent, or an integer beyond 64 bits), kept as its text.
  struct Number {
    enum class Form : std::uint8_t { Unsigned, Negative, Float };
    Form form = Form::Unsigned;
    std::uint64_t magnitude = 0;  // Unsigned: the value; Negative: its absolute value (up to 2^63)
    std::string_view text;
  };

  // Refuses a leading byte order mark at once.
  explicit JsonPull(std::string_view text);

  // The kind of the next value (white space skipped); End at the end of the text.
  Kind peek();

  // Opens an object or an array; anything else fails with "invalid type: ..., expected {expected}".
  bool begin_object(std::string_view expected);
  bool begin_array(std::string_view expected);
  // The next member's key (its ':' consumed), or false at the closing brace (consumed) or a failure.
  bool next_member(std::string& key);
  // True when another element follows, false at the closing bracket (consumed) or a failure.
  bool next_element();

  // Scalars: a value of another kind fails with "invalid type: ..., expected {expected}".
  bool read_string(std::string& out);
  bool read_bool(bool& out);
  // True for null (consumed); false, reading nothing, for any other value.
  bool take_null();
  bool read_number(Number& out);
  // Integers within the range of the type; a fraction, an exponent or a value out of range fails.
  bool read_u64(std::uint64_t& out);
  bool read_u32(std::uint32_t& out);
  bool read_i64(std::int64_t& out);

  // Reads past the next value, whatever it is (checking its syntax).
  bool skip_value();

  // After the root value: only white space may follow.
  bool finish();

  bool failed() const { return failed_; }
  // The first failure, with its place: "{message} at line L column C". A message that quotes a long
  // value keeps its first 256 bytes.
  const std::string& error() const;

  // A place in the text: where the next value starts, and how deeply it lies.
  struct Mark {
    std::size_t pos = 0;
    std::size_t depth = 0;
  };
  // The place of the next value (white space skipped).
  Mark mark();
  // Goes back to a mark taken in the container being read and forgets the failure since then, so
  // that the value there can be skipped (skip_value) once a reader refused it: one record of a list
  // that does not read costs only itself. A fault of the syntax is met again by the skip, which
  // then fails for good.
  void rewind(const Mark& mark);
  // The text from the mark to the current place: after a skip, the value as written.
  std::string_view text_since(const Mark& mark) const;
  // Fails at the current place (kept only when nothing failed before).
  bool fail(std::string message);
  // Fails with "invalid type: {the next value}, expected {expected}".
  bool fail_type(std::string_view expected);

 private:
  void skip_space();
  bool open(char bracket, std::string_view expected);
  bool separator(char closing, bool& more);
  bool parse_string(std::string& out);
  // The most bytes the string that starts at `from` (after its quotation mark) decodes to.
  std::size_t escaped_size_bound(std::size_t from) const;
  bool parse_escaped_string(std::string& out, std::size_t start);
  bool parse_escape(std::string& out);
  bool parse_literal(std::string_view word);
  bool parse_number(Number& out);
  bool read_integer(Number& number, std::string_view name, bool (*in_range)(const Number&));
  bool syntax_error(std::string_view what);
  // How an error names the next value: "null", "boolean `true`", "string \"x\"", "integer `5`",
  // "floating point `1.5`", "sequence", "map".
  std::string describe_next();

  std::string_view text_;
  std::size_t pos_ = 0;
  bool failed_ = false;
  std::string error_message_;
  std::size_t error_pos_ = 0;
  mutable std::string error_;  // error_message_ with its place, made when first asked for
  // One entry per open container: false until its first member or element.
  std::vector<bool> started_;
  std::string scratch_;
};

}  // namespace tasks_core
