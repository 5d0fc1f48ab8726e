/*
 * Reads JSON requests into TaskPatch, NewTask and TaskUpdate. read_request walks a record's field
 * list and picks each member's reader at compile time through reader_of; a Patch member goes
 * through to_patch, so a missing key, null and a value become keep, clear and set. Errors are
 * gathered in JsonFields and checked once after every field is read. A TaskUpdate's patch is read
 * through read_task_patch, and a reminder is tried as the absolute form before the relative one.
 */
#include "model/task_patch.hpp"

namespace tasks_core {

namespace {

template <class T>
Patch<T> to_patch(Nullable<T>&& field) {
  // Null is tested first, so a null key clears; a key that is absent falls through to keep.
  if (field.is_null()) return Patch<T>::clear();
  if (field.has_value()) return Patch<T>::set(std::move(field.value()));
  return Patch<T>::keep();
}

Result<std::vector<Reminder>> read_reminder_list(const JsonValue& value) { return read_list(value, read_reminder); }

// Any object with a string "at" is absolute, even when it also has "offset"; an "at" that is not a
// string falls through to the relative form.
std::optional<Reminder> read_absolute(const JsonValue& value) {
  if (!value.is_object()) return std::nullopt;
  const auto at = value.find("at");
  if (at == value.end() || !at->is_string()) return std::nullopt;
  return Reminder::absolute(at->get<std::string>());
}

std::optional<Reminder> read_relative(const JsonValue& value) {
  if (!value.is_object()) return std::nullopt;
  const auto offset_field = value.find("offset");
  if (offset_field == value.end()) return std::nullopt;
  const Result<std::int64_t> offset = read_i64(*offset_field);
  if (!offset.ok()) return std::nullopt;
  Related related = Related::Due;
  // A "related" that is present but unreadable rejects the relative form, so read_reminder reports
  // its general message rather than read_related's.
  if (const auto related_field = value.find("related"); related_field != value.end()) {
    const Result<Related> read = read_related(*related_field);
    if (!read.ok()) return std::nullopt;
    related = *read;
  }
  return Reminder::relative(*offset, related);
}

}  // namespace

Result<TaskStatus> read_task_status(const JsonValue& value) {
  const Result<std::size_t> index =
      read_unit_variant(value, "a task status (needs-action, in-process, completed or cancelled)",
                        {"needs-action", "in-process", "completed", "cancelled"});
  if (!index.ok()) return index.error();
  // The index is cast directly, so the text list must keep TaskStatus's declaration order; the
  // same holds for Related below.
  return static_cast<TaskStatus>(*index);
}

Result<Related> read_related(const JsonValue& value) {
  const Result<std::size_t> index = read_unit_variant(value, "due or start", {"due", "start"});
  if (!index.ok()) return index.error();
  return static_cast<Related>(*index);
}

Result<Reminder> read_reminder(const JsonValue& value) {
  if (std::optional<Reminder> absolute = read_absolute(value)) return std::move(*absolute);
  if (std::optional<Reminder> relative = read_relative(value)) return std::move(*relative);
  return CoreError::invalid("a reminder must be an object with at, or with offset and related");
}

namespace {

// The reader of a field's JSON value of type T.
template <class T>
auto reader_of() {
  // Any type not listed must be TaskPatch or compilation stops, so a field of a new type needs its
  // own branch here.
  if constexpr (std::is_same_v<T, std::string>) {
    return read_string;
  } else if constexpr (std::is_same_v<T, std::uint8_t>) {
    return read_u8;
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    return read_u32;
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return read_i64;
  } else if constexpr (std::is_same_v<T, TaskStatus>) {
    return read_task_status;
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    return read_string_list;
  } else if constexpr (std::is_same_v<T, std::vector<Reminder>>) {
    return read_reminder_list;
  } else {
    static_assert(std::is_same_v<T, TaskPatch>, "no reader for this field type");
    return read_task_patch;
  }
}

template <class T>
inline constexpr bool is_patch = false;
template <class T>
inline constexpr bool is_patch<Patch<T>> = true;

// Reads a request through its field list: an optional member takes a missing key or null as none;
// a Patch tells a missing key (keep) from null (clear); a `required` key must be present; any
// other may be missing (its default) but not null.
template <class R>
Result<R> read_request(const JsonValue& value, std::string_view expected) {
  // Reads go on after a failure; the record is returned only when every key read well.
  JsonFields fields(value, expected);
  R record;
  visit_fields(record, [&](std::string_view key, auto& member, FieldUse use) {
    using T = std::remove_cvref_t<decltype(member)>;
    if constexpr (is_optional_v<T>) {
      member = fields.optional(key, reader_of<typename T::value_type>());
    } else if constexpr (is_patch<T>) {
      // The reader is chosen by the type held by the Patch, taken from member.value().
      member = to_patch(fields.nullable(key, reader_of<std::remove_cvref_t<decltype(member.value())>>()));
    } else if (use == FieldUse::required) {
      member = fields.required(key, reader_of<T>());
    } else {
      // A missing key gives the type's default, such as an empty summary or an empty category
      // list.
      member = fields.value_or(key, reader_of<T>(), T{});
    }
  });
  if (!fields.ok()) return fields.error();
  return record;
}

}  // namespace

Result<TaskPatch> read_task_patch(const JsonValue& value) {
  return read_request<TaskPatch>(value, "an object of task changes");
}

Result<NewTask> read_new_task(const JsonValue& value) {
  return read_request<NewTask>(value, "an object describing the new task");
}

Result<TaskUpdate> read_task_update(const JsonValue& value) {
  return read_request<TaskUpdate>(value, "an object with id and patch");
}

// A JSON array read element by element with read_task_update.
Result<std::vector<TaskUpdate>> read_task_updates(const JsonValue& value) { return read_list(value, read_task_update); }

}  // namespace tasks_core
