/*
 * Turns a version history into a JSON array through HistoryEntry's field list.
 */
#include "store/history_json.hpp"

#include "json/json_record_tree.hpp"
#include "model/model_json.hpp"

namespace tasks_core {

JsonValue history_to_json(const std::vector<HistoryEntry>& entries) { return json_value_of(entries); }

}  // namespace tasks_core
