// The page's TypeScript types of the records crossing the bridge, written from their field lists into the page's command bindings.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "commands/command_answer.hpp"
#include "json/json_fields.hpp"
#include "json/json_record_text.hpp"
#include "model/reminders.hpp"
#include "model/task_requests.hpp"
#include "store/conflicts.hpp"

namespace quorvel {

// Which way a record crosses: written by the program (every key present unless `when_set`, null
// for none) or read by it from the page (a key may be left out unless `required`).
enum class Crossing : std::uint8_t { Answer, Argument };

template <class T>
inline constexpr bool is_patch_v = false;
template <class T>
inline constexpr bool is_patch_v<tasks_core::Patch<T>> = true;

// The declarations of the records and enumerations reached from the roots given, each once, in the
// order they were first reached.
class TypeScriptRecords {
 public:
  // Declares the record R (and everything its fields reach) as crossing `way`.
  template <class R>
  void declare(Crossing way) {
    (void)type_of<R>(way);
  }

  // The declarations, each exported, or the first record declared both ways with different keys.
  tasks_core::Result<std::string> text() const;

  // Whether the page type `name` (a record or an enumeration) is declared.
  bool declares(std::string_view name) const { return declared_.contains(std::string(name)); }

  // The keys of each record read from the page, as data for checkers such as the tests' fake
  // bridge: `export const argumentRecords = { TaskUpdate: { id: { required: true, nullable: false },
  // ... }, ... } as const;`, the records in the order they were first reached.
  std::string argument_records() const;

 private:
  // The page's type of a value of T.
  template <class T>
  std::string type_of(Crossing way) {
    if constexpr (std::is_same_v<T, NoAnswer>) {
      return "null";
    } else if constexpr (std::is_same_v<T, std::string>) {
      return "string";
    } else if constexpr (std::is_same_v<T, bool>) {
      return "boolean";
    } else if constexpr (std::is_same_v<T, TextsByName>) {
      return "Record<string, string>";
    } else if constexpr (std::is_integral_v<T>) {
      return "number";
    } else if constexpr (tasks_core::HasEnumTexts<T>) {
      return enumeration<T>();
    } else if constexpr (tasks_core::is_optional_v<T> || is_patch_v<T>) {
      return type_of<typename Inner<T>::type>(way) + " | null";
    } else if constexpr (tasks_core::is_vector_v<T>) {
      const std::string element = type_of<typename T::value_type>(way);
      return element.find(' ') == std::string::npos ? element + "[]" : "(" + element + ")[]";
    } else if constexpr (tasks_core::is_record_text_v<T>) {
      return type_of<typename T::Record>(way);
    } else if constexpr (std::is_same_v<T, tasks_core::Reminder>) {
      // Written as the object of its kind.
      return add("Reminder", way, "export type Reminder =" + alternatives<decltype(T::value)>(way) + ";\n");
    } else if constexpr (std::is_same_v<T, tasks_core::Resolution>) {
      // Told apart by the key "keep" (resolution_args.hpp).
      const std::string patch = type_of<tasks_core::TaskPatch>(way);
      return add("Resolution", way,
                 "export type Resolution = { keep: 'mine' } | { keep: 'theirs' } | { keep: 'merge'; patch: " + patch +
                     " };\n");
    } else {
      static_assert(tasks_core::HasFieldList<T>, "no page type for this field type");
      return record<T>(way);
    }
  }

  template <class T>
  struct Inner {
    using type = typename T::value_type;
  };
  template <class T>
  struct Inner<tasks_core::Patch<T>> {
    using type = T;
  };

  template <class E>
  std::string enumeration() {
    std::string values;
    for (const std::string_view text : tasks_core::EnumTexts<E>::texts) {
      if (!values.empty()) values += " | ";
      values += "'" + std::string(text) + "'";
    }
    if constexpr (requires { tasks_core::EnumTexts<E>::name; }) {
      const std::string name(tasks_core::EnumTexts<E>::name);
      return add(name, Crossing::Answer, "export type " + name + " = " + values + ";\n", true);
    } else {
      return values;
    }
  }

  // One member of a record: `key: T`, `key?: T` or `key: T | null`, as the record crosses.
  template <class T>
  std::string member(std::string_view key, tasks_core::FieldUse use, Crossing way) {
    using tasks_core::FieldUse;
    constexpr bool nullable = tasks_core::is_optional_v<T> || is_patch_v<T>;
    std::string type;
    if constexpr (nullable) {
      type = type_of<typename Inner<T>::type>(way);
    } else {
      type = type_of<T>(way);
    }
    bool may_leave_out = false;
    bool may_be_null = false;
    if (way == Crossing::Answer) {
      may_leave_out = use == FieldUse::when_set;
      may_be_null = nullable && use != FieldUse::when_set;
    } else {
      may_leave_out = use != FieldUse::required;
      // A key the reader takes null for: a Patch (null removes) or an `optional` one.
      may_be_null = is_patch_v<T> || (nullable && use == FieldUse::optional);
    }
    return "  " + std::string(key) + (may_leave_out ? "?: " : ": ") + type + (may_be_null ? " | null" : "") + ";\n";
  }

  template <class R>
  std::string record(Crossing way) {
    const std::string name(tasks_core::field_list_of<R>.name);
    if (visiting_.contains(name)) return name;
    visiting_[name] = true;
    std::string body = "export interface " + name + " {\n";
    std::apply(
        [&](const auto&... field) {
          ((body += member<std::remove_cvref_t<decltype(R{}.*(field.member))>>(field.key, field.use, way)), ...);
        },
        tasks_core::field_list_of<R>.fields);
    if (way == Crossing::Argument && !argument_keys_.contains(name)) {
      std::vector<ArgumentKey>& keys = argument_keys_[name];
      std::apply(
          [&](const auto&... field) {
            ((keys.push_back(argument_key<std::remove_cvref_t<decltype(R{}.*(field.member))>>(field.key, field.use))),
             ...);
          },
          tasks_core::field_list_of<R>.fields);
    }
    body += "}\n";
    visiting_.erase(name);
    return add(name, way, std::move(body));
  }

  // The alternatives of a variant, each as an object type written inline.
  template <class V>
  std::string alternatives(Crossing way) {
    std::string out;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((out += (I == 0 ? " " : " | ") + inline_object<std::variant_alternative_t<I, V>>(way)), ...);
    }
    (std::make_index_sequence<std::variant_size_v<V>>{});
    return out;
  }

  template <class R>
  std::string inline_object(Crossing way) {
    std::string out;
    std::apply(
        [&](const auto&... field) {
          ((out += member<std::remove_cvref_t<decltype(R{}.*(field.member))>>(field.key, field.use, way)), ...);
        },
        tasks_core::field_list_of<R>.fields);
    // "  key: T;\n  other: U;\n" → "{ key: T; other: U }"
    std::string joined;
    std::size_t at = 0;
    while (at < out.size()) {
      const std::size_t end = out.find(";\n", at);
      if (!joined.empty()) joined += "; ";
      joined += out.substr(at + 2, end - at - 2);
      at = end + 2;
    }
    return "{ " + joined + " }";
  }

  // How the program reads one key of a record from the page (as `member` writes its type).
  struct ArgumentKey {
    std::string key;
    bool required = false;  // the key must be given
    bool nullable = false;  // null is taken (for none, or to remove)
  };
  template <class T>
  static ArgumentKey argument_key(std::string_view key, tasks_core::FieldUse use) {
    constexpr bool nullable = tasks_core::is_optional_v<T> || is_patch_v<T>;
    return {std::string(key), use == tasks_core::FieldUse::required,
            is_patch_v<T> || (nullable && use == tasks_core::FieldUse::optional)};
  }

  // Keeps the declaration of `name` (the first one met for each way) and answers the name.
  std::string add(const std::string& name, Crossing way, std::string declaration, bool both_ways = false);

  struct Declared {
    std::string answer;    // as an answer; empty when never met so
    std::string argument;  // as an argument
  };
  std::map<std::string, Declared> declared_;
  std::vector<std::string> order_;
  std::map<std::string, bool> visiting_;
  std::map<std::string, std::vector<ArgumentKey>> argument_keys_;
};

// The records of the command table's answers and arguments and of the events' payloads.
TypeScriptRecords typescript_records();

}  // namespace quorvel
