// Edit and create requests of tasks: TaskPatch, NewTask and TaskUpdate (their JSON readers are in task_patch.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/json_fields.hpp"
#include "model/reminders.hpp"
#include "model/task.hpp"

namespace tasks_core {

// A three-state edit of one field: keep the stored value, clear it, or set it.
template <class T>
class Patch {
 public:
  Patch() = default;  // keep
  static Patch keep() { return {}; }
  static Patch clear() { return Patch(State::Clear, T{}); }
  static Patch set(T value) { return Patch(State::Set, std::move(value)); }

  bool is_keep() const { return state_ == State::Keep; }
  bool is_clear() const { return state_ == State::Clear; }
  bool is_set() const { return state_ == State::Set; }
  // Only meaningful when is_set().
  const T& value() const { return value_; }

  bool operator==(const Patch&) const = default;

 private:
  enum class State : std::uint8_t { Keep, Clear, Set };
  Patch(State state, T value) : state_(state), value_(std::move(value)) {}

  State state_ = State::Keep;
  T value_{};
};

// An edit of one task. Plain optionals are keep-or-set fields; Patch fields can also clear.
// Texts are kept as given: dates and rules are read when the patch is applied.
struct TaskPatch {
  std::optional<std::string> summary{};
  Patch<std::string> description{};
  std::optional<TaskStatus> status{};
  std::optional<std::uint8_t> priority{};  // 0 clears; above 9 is stored as 9
  Patch<std::string> due{};
  Patch<std::string> start{};
  std::optional<std::vector<std::string>> categories{};
  Patch<std::string> parent_uid{};
  Patch<std::string> rrule{};
  std::optional<std::int64_t> sort_order{};
  std::optional<std::vector<Reminder>> reminders{};
  Patch<std::string> planned{};
  Patch<std::uint32_t> planned_minutes{};  // 0 clears
  Patch<std::string> snoozed_until{};

  bool operator==(const TaskPatch&) const = default;
};

// The keys of a TaskPatch: a key left out changes nothing; for a Patch field null removes the value.
constexpr auto field_list(const TaskPatch*) {
  using enum FieldUse;
  return fields("TaskPatch", Field{"summary", &TaskPatch::summary, when_set},
                Field{"description", &TaskPatch::description, when_set}, Field{"status", &TaskPatch::status, when_set},
                Field{"priority", &TaskPatch::priority, when_set}, Field{"due", &TaskPatch::due, when_set},
                Field{"start", &TaskPatch::start, when_set}, Field{"categories", &TaskPatch::categories, when_set},
                Field{"parentUid", &TaskPatch::parent_uid, when_set}, Field{"rrule", &TaskPatch::rrule, when_set},
                Field{"sortOrder", &TaskPatch::sort_order, when_set},
                Field{"reminders", &TaskPatch::reminders, when_set}, Field{"planned", &TaskPatch::planned, when_set},
                Field{"plannedMinutes", &TaskPatch::planned_minutes, when_set},
                Field{"snoozedUntil", &TaskPatch::snoozed_until, when_set});
}

// The create request of a task. A new task always starts as needs-action, without planned start,
// planned duration or snooze time.
struct NewTask {
  std::string summary{};
  std::optional<std::string> description{};
  std::optional<std::uint8_t> priority{};
  std::optional<std::string> due{};
  std::optional<std::string> start{};
  std::vector<std::string> categories{};
  std::optional<std::string> parent_uid{};
  std::optional<std::string> rrule{};
  std::optional<std::int64_t> sort_order{};
  std::vector<Reminder> reminders{};

  bool operator==(const NewTask&) const = default;
};

// The keys of a NewTask: every one may be left out; a null in an `optional` one means the same.
constexpr auto field_list(const NewTask*) {
  using enum FieldUse;
  return fields("NewTask", Field{"summary", &NewTask::summary, when_set}, Field{"description", &NewTask::description},
                Field{"priority", &NewTask::priority}, Field{"due", &NewTask::due}, Field{"start", &NewTask::start},
                Field{"categories", &NewTask::categories, when_set}, Field{"parentUid", &NewTask::parent_uid},
                Field{"rrule", &NewTask::rrule}, Field{"reminders", &NewTask::reminders, when_set},
                Field{"sortOrder", &NewTask::sort_order, when_set});
}

// One element of a batch update: the task's id (its stored href) and its edit.
struct TaskUpdate {
  std::string id;
  TaskPatch patch;

  bool operator==(const TaskUpdate&) const = default;
};

constexpr auto field_list(const TaskUpdate*) {
  using enum FieldUse;
  return fields("TaskUpdate", Field{"id", &TaskUpdate::id, required}, Field{"patch", &TaskUpdate::patch, required});
}

}  // namespace tasks_core
