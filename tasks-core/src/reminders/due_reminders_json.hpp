// A due reminder as a JSON value (JsonValue), written through its field list (defined with the reminder state file, due_reminders_state.cpp).
#pragma once

#include "json/json_strict.hpp"
#include "reminders/due_reminders.hpp"

namespace tasks_core {

// {"uid":..,"id":..,"title":..,"body":..} for the main window's "reminders" event.
JsonValue due_reminder_to_json(const DueReminder& reminder);

}  // namespace tasks_core
