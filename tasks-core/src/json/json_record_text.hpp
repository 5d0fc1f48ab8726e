// Records written as compact JSON text straight from their field lists (json_fields.hpp), fast enough for whole-store files.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "json/json_fields.hpp"
#include "json/json_text.hpp"

namespace tasks_core {

// A record's JSON text made by a writer of its own (the store's snapshot and changes are written
// straight from the store, under its lock, without a copy of the record). It stands for a record
// of type R: a field of this type is written as the text, unchanged.
template <class R>
struct RecordText {
  using Record = R;
  std::string text;
};

template <class T>
inline constexpr bool is_record_text_v = false;
template <class R>
inline constexpr bool is_record_text_v<RecordText<R>> = true;

template <class T>
void append_json_value(std::string& out, const T& value);

// Appends the record as one JSON object: its fields in the order of its list, a `when_set` field
// only when it holds a value, an empty optional as null.
template <HasFieldList R>
void append_record_json(std::string& out, const R& record) {
  char separator = '{';
  visit_fields(record, [&](std::string_view key, const auto& value, FieldUse use) {
    if constexpr (is_optional_v<std::remove_cvref_t<decltype(value)>>) {
      if (use == FieldUse::when_set && !value) return;
    }
    out += separator;
    separator = ',';
    out += '"';
    out += key;
    out += "\":";
    append_json_value(out, value);
  });
  if (separator == '{') out += '{';
  out += '}';
}

// One value: texts, booleans and integers as json_text.hpp writes them, an enumeration as its
// text, a list as an array, a record through its field list or its RecordText, an empty optional
// as null, a pointer as what it points to. Any other
// type is written by an `append_json_custom(std::string&, const T&)` declared beside it.
template <class T>
void append_json_value(std::string& out, const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    append_json_string(out, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    append_json_bool(out, value);
  } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
    append_json_uint(out, value);
  } else if constexpr (std::is_integral_v<T>) {
    append_json_int(out, value);
  } else if constexpr (HasEnumTexts<T>) {
    append_json_string(out, enum_text(value));
  } else if constexpr (std::is_pointer_v<T>) {
    append_json_value(out, *value);
  } else if constexpr (is_optional_v<T>) {
    if (value) {
      append_json_value(out, *value);
    } else {
      out += "null";
    }
  } else if constexpr (is_vector_v<T>) {
    out += '[';
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i != 0) out += ',';
      append_json_value(out, value[i]);
    }
    out += ']';
  } else if constexpr (HasFieldList<T>) {
    append_record_json(out, value);
  } else if constexpr (is_record_text_v<T>) {
    out += value.text;
  } else {
    append_json_custom(out, value);
  }
}

}  // namespace tasks_core
