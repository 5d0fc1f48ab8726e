/*
 * Reads reminder activations into a ReminderAction and carries them out against the app's task
 * store and reminder state. parse_activation and reminder_action_of build the variant.
 * handle_reminder_action then routes Open to the main window and Done and Snooze to the store or
 * the reminder state. Open and Done look tasks up by uid through find_task, which holds the store
 * lock only for the lookup.
 */
#include "shell/reminders/reminder_actions.hpp"

#include <utility>

#include "base/clock.hpp"
#include "base/error.hpp"
#include "base/log.hpp"
#include "dates/dates.hpp"
#include "model/task_patch.hpp"
#include "reminders/due_reminders.hpp"
#include "shell/windows/main_window.hpp"
#include "store/local_ops.hpp"
#include "sync/push.hpp"

namespace quorvel {

namespace {

constexpr std::string_view kOpenTaskEvent = "open-task";

// The id of the first task holding the uid, and whether it is completed.
struct Found {
  std::string id;
  bool completed = false;
};

// Several keys can share a uid; the first key that still resolves to a task wins, and the store
// lock is released on return, before any caller edits.
std::optional<Found> find_task(AppState& state, const std::string& uid) {
  auto store = state.store.lock();
  for (const std::string& key : store->tasks.keys_with_uid(uid)) {
    if (const tasks_core::Task* task = store->tasks.find(key)) return Found{task->id, task->completed};
  }
  return std::nullopt;
}

void open(const ShellApp& app, const ReminderOpen& action) {
  show_main_window(app);
  // The window is shown before the uid is checked, so a bare "open|" still brings the main window
  // up.
  if (!action.uid) return;
  std::optional<App> handle = app.app();
  if (!handle) return;
  std::optional<Found> found = find_task(handle->state(), *action.uid);
  // An unknown or deleted uid leaves just the shown window; the page is sent the task's id, not
  // its uid.
  if (!found) return;
  (void)handle->emit_to(EventTarget::Main, kOpenTaskEvent, nlohmann::ordered_json(found->id));
}

void complete(const App& app, const ReminderDone& action) {
  std::optional<Found> found = find_task(app.state(), action.uid);
  // An already completed task is skipped, so a second Done neither edits nor announces a change.
  if (!found || found->completed) return;
  tasks_core::TaskPatch patch;
  patch.status = tasks_core::TaskStatus::Completed;
  tasks_core::Status edited;
  {
    auto store = app.state().store.lock();
    auto result = tasks_core::edit_task(*store, found->id, patch);
    if (!result.ok()) edited = std::move(result).error();
  }
  if (!edited.ok()) {
    tasks_core::log_warn(tasks_core::log_target::app, "completing from a reminder failed: {}",
                         tasks_core::core_error_message(edited.error()));
    return;
  }
  local_change(app);
  emit_changes(app);
}

void snooze(const App& app, const ReminderSnooze& action) {
  AppState& state = app.state();
  auto reminders = state.reminder_state.lock();
  tasks_core::snooze_and_save(*reminders, state.reminder_state_path, action.uid, action.minutes,
                              tasks_core::Instant::from_time_point(tasks_core::now()));
}

}  // namespace

// Examples: "snooze|abc" gives Snooze of abc with snooze_minutes; "done|" has an empty rest and
// gives Open without a uid; "xyz" has no bar, so the word is xyz and Open has no uid; "open|abc"
// gives Open of abc.
ReminderAction parse_activation(std::string_view arguments, std::uint32_t snooze_minutes) {
  const std::size_t bar = arguments.find('|');
  const std::string_view word = arguments.substr(0, bar);
  const std::string rest(bar == std::string_view::npos ? std::string_view() : arguments.substr(bar + 1));
  if (!rest.empty() && word == "done") return ReminderDone{rest};
  if (!rest.empty() && word == "snooze") return ReminderSnooze{rest, snooze_minutes};
  if (rest.empty()) return ReminderOpen{};
  return ReminderOpen{rest};
}

ReminderAction reminder_action_of(std::string uid, std::string_view word, std::optional<std::uint32_t> minutes) {
  // Minutes are read only for snooze; any unknown word falls through to Open.
  if (word == "snooze") return ReminderSnooze{std::move(uid), minutes.value_or(10)};
  if (word == "done") return ReminderDone{std::move(uid)};
  return ReminderOpen{std::move(uid)};
}

void handle_reminder_action(const ShellApp& app, const ReminderAction& action) {
  // Open is handled first, since it shows the main window before it asks for an app handle itself.
  if (const auto* open_action = std::get_if<ReminderOpen>(&action)) {
    open(app, *open_action);
    return;
  }
  std::optional<App> handle = app.app();
  if (!handle) return;
  // Without a handle, Done and Snooze are dropped silently.
  if (const auto* done = std::get_if<ReminderDone>(&action)) complete(*handle, *done);
  if (const auto* snoozed = std::get_if<ReminderSnooze>(&action)) snooze(*handle, *snoozed);
}

}  // namespace quorvel
