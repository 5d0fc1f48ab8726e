// Records converted to and from JSON values (JsonValue) through their field lists (json_fields.hpp).
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "json/json_fields.hpp"
#include "json/json_strict.hpp"

namespace tasks_core {

template <class T>
JsonValue json_value_of(const T& value);

// The record as one JSON object: every field in the order of its list (a `when_set` field only
// when it holds a value), an empty optional as null.
template <HasFieldList R>
JsonValue record_to_json(const R& record) {
  JsonValue out = JsonValue::object();
  visit_fields(record, [&](std::string_view key, const auto& value, FieldUse use) {
    if constexpr (is_optional_v<std::remove_cvref_t<decltype(value)>>) {
      if (use == FieldUse::when_set && !value) return;
    }
    out[std::string(key)] = json_value_of(value);
  });
  return out;
}

// One value, as json_record_text.hpp writes it. Any type it does not know is converted by a
// `json_custom(const T&)` declared beside it.
template <class T>
JsonValue json_value_of(const T& value) {
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_integral_v<T>) {
    return JsonValue(value);
  } else if constexpr (HasEnumTexts<T>) {
    return JsonValue(enum_text(value));
  } else if constexpr (is_optional_v<T>) {
    return value ? json_value_of(*value) : JsonValue(nullptr);
  } else if constexpr (is_vector_v<T>) {
    JsonValue array = JsonValue::array();
    for (const auto& element : value) array.push_back(json_value_of(element));
    return array;
  } else if constexpr (HasFieldList<T>) {
    return record_to_json(value);
  } else {
    return json_custom(value);
  }
}

// The reader of one JSON value into a T, for the field readers of JsonFields. Texts and booleans only:
// the records read this way hold nothing else.
template <class T>
auto json_reader_of() {
  if constexpr (std::is_same_v<T, std::string>) {
    return read_string;
  } else {
    static_assert(std::is_same_v<T, bool>, "no JSON value reader for this field type");
    return read_bool;
  }
}

// Reads a record from a JSON object: a `required` key must be present, an `optional` or `when_set`
// one may be missing (or null, for an optional value). Unknown keys are skipped. Errors are
// CoreError::Invalid naming the key ("missing field `title`").
template <HasFieldList R>
Result<R> record_from_json(const JsonValue& value) {
  const std::string expected = "struct " + std::string(field_list_of<R>.name);
  if (Status s = expect_object(value, expected); !s.ok()) return std::move(s).error();
  JsonFields fields(value, expected);
  R record;
  visit_fields(record, [&](std::string_view key, auto& member, FieldUse use) {
    using T = std::remove_cvref_t<decltype(member)>;
    if constexpr (is_optional_v<T>) {
      member = fields.optional(key, json_reader_of<typename T::value_type>());
    } else if (use == FieldUse::required) {
      member = fields.required(key, json_reader_of<T>());
    } else {
      member = fields.value_or(key, json_reader_of<T>(), T{});
    }
  });
  if (!fields.ok()) return fields.error();
  return record;
}

}  // namespace tasks_core
