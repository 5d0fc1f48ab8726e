#include "json/json_record_tree.hpp"
#include "store/history.hpp"

namespace tasks_core {

nlohmann::ordered_json history_to_json(const std::vector<HistoryEntry>& entries) { return json_value_of(entries); }

}  // namespace tasks_core
