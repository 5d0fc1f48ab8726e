// What a reminder asks for (open the task, complete it, snooze it), read from a notification's activation or the reminder_action command, and carried out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "shell/shell_app.hpp"

namespace quorvel {

struct ReminderOpen {
  std::optional<std::string> uid;  // none: only show the main window
  bool operator==(const ReminderOpen&) const = default;
};
struct ReminderDone {
  std::string uid;
  bool operator==(const ReminderDone&) const = default;
};
struct ReminderSnooze {
  std::string uid;
  std::uint32_t minutes = 10;  // clamped to 1 to 10,080 when carried out
  bool operator==(const ReminderSnooze&) const = default;
};

using ReminderAction = std::variant<ReminderOpen, ReminderDone, ReminderSnooze>;

// An activation text: split at the first "|" into a word and the rest (no "|": the whole text and
// nothing). "done" or "snooze" with a rest give Done or Snooze (`snooze_minutes`) of the rest;
// everything else gives Open of the rest, without a uid when the rest is empty.
ReminderAction parse_activation(std::string_view arguments, std::uint32_t snooze_minutes);

// The reminder_action command's word: "snooze" (10 minutes when none are given), "done", or
// anything else Open with the uid as given, also when it is empty.
ReminderAction reminder_action_of(std::string uid, std::string_view word, std::optional<std::uint32_t> minutes);

// Carries an action out. Open shows the main window, then sends "open-task" with the id of the
// first task holding the uid to the main window. Done completes the first task holding the uid
// unless it is already completed (a failure is logged), then announces the change and sends the
// snapshot. Snooze records the snooze in the reminder state and writes reminders.json when the
// entry changed. Open needs the main thread; the others run on any thread.
void handle_reminder_action(const ShellApp& app, const ReminderAction& action);

}  // namespace quorvel
