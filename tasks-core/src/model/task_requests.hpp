// Edit and create requests of tasks: TaskPatch, NewTask and TaskUpdate (their JSON readers are in task_patch.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// One element of a batch update: the task's id (its stored href) and its edit.
struct TaskUpdate {
  std::string id;
  TaskPatch patch;

  bool operator==(const TaskUpdate&) const = default;
};

}  // namespace tasks_core
