#include "store/history_json.hpp"

#include "json/json_record_tree.hpp"
#include "model/task_json.hpp"

namespace tasks_core {

nlohmann::ordered_json history_to_json(const std::vector<HistoryEntry>& entries) { return json_value_of(entries); }

}  // namespace tasks_core
