// What a command body answers: a typed record, named for the page's bindings after its field list, and its JSON text.
#pragma once

#include <map>
#include <string>
#include <type_traits>

#include "base/result.hpp"
#include "json/json_fields.hpp"
#include "json/json_record_text.hpp"

namespace quorvel {

// The answer of a body that answers nothing but success: JSON null, `void` on the page.
struct NoAnswer {};

// Texts by name: a JSON object of strings, `Record<string, string>` on the page.
using TextsByName = std::map<std::string, std::string>;

// A body's answer: the record, or the error whose display text (core_error_message) the page gets.
template <class R>
using Answer = tasks_core::Result<R>;

// The page's name of what a body answering T answers: a record's name as its field list gives it
// ("TaskResult", also for its RecordText), a list of one ("HistoryEntry[]"), one or none
// ("UpdateInfo | null"), "boolean", "string", "number", "Record<string, string>" or "null". Any
// other type does not compile as an answer.
template <class T>
std::string answer_type_name() {
  if constexpr (std::is_same_v<T, NoAnswer>) {
    return "null";
  } else if constexpr (std::is_same_v<T, bool>) {
    return "boolean";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return "string";
  } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
    return "number";
  } else if constexpr (std::is_same_v<T, TextsByName>) {
    return "Record<string, string>";
  } else if constexpr (tasks_core::is_optional_v<T>) {
    return answer_type_name<typename T::value_type>() + " | null";
  } else if constexpr (tasks_core::is_vector_v<T>) {
    return answer_type_name<typename T::value_type>() + "[]";
  } else if constexpr (tasks_core::is_record_text_v<T>) {
    return answer_type_name<typename T::Record>();
  } else {
    static_assert(tasks_core::HasFieldList<T>, "a command answers a record with a field list, a list of one, or bool");
    return std::string(tasks_core::field_list_of<T>.name);
  }
}

// The answer's JSON text.
template <class T>
std::string answer_json(const T& answer) {
  if constexpr (std::is_same_v<T, NoAnswer>) {
    return "null";
  } else if constexpr (tasks_core::is_record_text_v<T>) {
    return answer.text;
  } else if constexpr (std::is_same_v<T, TextsByName>) {
    std::string out = "{";
    for (const auto& [name, text] : answer) {
      if (out.size() > 1) out += ',';
      tasks_core::append_json_string(out, name);
      out += ':';
      tasks_core::append_json_string(out, text);
    }
    return out + "}";
  } else {
    std::string out;
    tasks_core::append_json_value(out, answer);
    return out;
  }
}

}  // namespace quorvel
