#include "store/edit_batch.hpp"

#include <string>
#include <unordered_map>
#include <utility>

#include "base/clock.hpp"
#include "store/edit_steps.hpp"

namespace tasks_core {

Status edit_tasks(Store& store, const std::vector<TaskUpdate>& updates) {
  std::vector<LiveEntry> targets;
  targets.reserve(updates.size());
  for (const TaskUpdate& update : updates) {
    auto live = find_live_entry(store, update.id);
    if (!live.ok()) return live.error();
    auto list = writable_list(store, live->entry.list_id);
    if (!list.ok()) return list.error();
    targets.push_back(std::move(live).value());
  }

  // The entries as the edits before leave them, by key; the store itself is not touched yet.
  const auto at = now();
  std::unordered_map<std::string, Entry> scratch;
  std::vector<PreparedEdit> edits;
  edits.reserve(updates.size());
  for (std::size_t i = 0; i < updates.size(); ++i) {
    const std::string& key = targets[i].key;
    const Conflict* conflict = conflict_taking_edits(store, key);
    auto current =
        scratch.try_emplace(key, conflict ? users_side_entry(targets[i].entry, *conflict) : targets[i].entry).first;
    auto edit = prepare_edit(key, current->second, updates[i].patch, at);
    if (!edit.ok()) return edit.error();
    current->second.ics = edit->new_ics;
    current->second.state = edit->new_state;
    edits.push_back(std::move(edit).value());
  }

  // A task standing in a conflict between two texts takes its edits on the user's side.
  for (PreparedEdit& edit : edits) {
    if (Conflict* conflict = conflict_taking_edits(store, edit.key)) {
      commit_edit_to_users_side(store, *conflict, std::move(edit), at);
    } else {
      commit_edit(store, std::move(edit), at);
    }
  }
  return {};
}

}  // namespace tasks_core
