// Field lists of records and texts of enumerations: each written once, beside its type, and followed by every JSON writer and reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace tasks_core {

// How a field of a record appears in its JSON object.
enum class FieldUse : std::uint8_t {
  required,  // always written; a text without the key is refused
  optional,  // always written (null for none); a missing key leaves the default
  when_set,  // written only when it holds a value; a missing key leaves none
};

// One field of a record: its JSON key (plain ASCII, needing no escape), the member, and its use.
template <class Record, class T>
struct Field {
  std::string_view key;
  T Record::*member;
  FieldUse use = FieldUse::optional;
};
template <class Record, class T>
Field(std::string_view, T Record::*, FieldUse) -> Field<Record, T>;
template <class Record, class T>
Field(std::string_view, T Record::*) -> Field<Record, T>;

// The name of a record as errors give it ("expected struct Entry") and its fields in JSON key order.
template <class... Fields>
struct RecordFields {
  std::string_view name;
  std::tuple<Fields...> fields;
};

template <class... Fields>
constexpr RecordFields<Fields...> fields(std::string_view name, Fields... list) {
  return {name, std::tuple<Fields...>(list...)};
}

// A record has a field list when a `field_list` function beside it, found through the record's
// namespace, answers its RecordFields:
//
//   constexpr auto field_list(const Entry*) {
//     using enum FieldUse;
//     return fields("Entry", Field{"href", &Entry::href, required}, Field{"etag", &Entry::etag}, ...);
//   }
template <class T>
concept HasFieldList = requires {
  field_list(static_cast<const std::remove_const_t<T>*>(nullptr));
};

template <HasFieldList R>
inline constexpr auto field_list_of = field_list(static_cast<const std::remove_const_t<R>*>(nullptr));

// Calls visit(key, member, use) for each field of the record in order. With a const record the
// members are const: one list serves the writers and the readers.
template <HasFieldList R, class F>
constexpr void visit_fields(R& record, F&& visit) {
  std::apply([&](const auto&... field) { (visit(field.key, record.*(field.member), field.use), ...); },
             field_list_of<R>.fields);
}

// The JSON texts of an enumeration's values, given by a specialization beside the enumeration:
// `static constexpr std::string_view texts[]`, indexed by the value's number, and, for one the
// page's types name, `static constexpr std::string_view name`.
template <class Enum>
struct EnumTexts;

template <class T>
concept HasEnumTexts = std::is_enum_v<T> && requires {
  EnumTexts<T>::texts;
};

// The text of an enumeration value.
template <HasEnumTexts E>
constexpr std::string_view enum_text(E value) {
  return EnumTexts<E>::texts[static_cast<std::size_t>(value)];
}

// The value whose text is `text` (byte for byte), or none.
template <HasEnumTexts E>
constexpr std::optional<E> enum_from_text(std::string_view text) {
  const auto& texts = EnumTexts<E>::texts;
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    if (texts[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

template <class T>
inline constexpr bool is_vector_v = false;
template <class T>
inline constexpr bool is_vector_v<std::vector<T>> = true;

}  // namespace tasks_core
