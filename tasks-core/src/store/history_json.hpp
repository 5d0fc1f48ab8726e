// A task's version history as a JSON value (JsonValue), written through the field lists.
#pragma once

#include <vector>

#include "json/json_strict.hpp"
#include "store/history.hpp"

namespace tasks_core {

// A history as the UI receives it: an array of {"at", "source", "task"} objects in the given order.
JsonValue history_to_json(const std::vector<HistoryEntry>& entries);

}  // namespace tasks_core
