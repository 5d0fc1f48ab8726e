#include "sync/push_memory.hpp"

#include <utility>

#include "model/task.hpp"

namespace tasks_core {

std::string change_uid(const PendingChange& change) {
  auto task = task_from_entry(change.href, "", change.ics, true);
  return task.ok() ? task->uid : std::string();
}

std::set<std::string> creation_uids(const std::vector<PendingChange>& changes) {
  std::set<std::string> uids;
  for (const PendingChange& change : changes) {
    if (change.state != EntryState::Created) continue;
    if (std::string uid = change_uid(change); !uid.empty()) uids.insert(std::move(uid));
  }
  return uids;
}

void remember_moves(PushMemory& memory, const std::set<std::string>& created, const PendingChange& change,
                    const PutOutcome& answer) {
  if (answer.kind == PutOutcome::Kind::PreconditionFailed) return;
  if (change.state == EntryState::Created) {
    if (answer.kind == PutOutcome::Kind::Stored && !memory.moved_uids.empty()) memory.moved_uids.erase(change_uid(change));
  } else if (change.state == EntryState::Deleted) {
    if (std::string uid = change_uid(change); !uid.empty() && created.count(uid) != 0) memory.moved_uids.insert(uid);
  }
}

bool is_moved_here(const PushMemory& memory, const PendingChange& change) {
  return change.state == EntryState::Created && memory.moved_uids.count(change_uid(change)) != 0;
}

}  // namespace tasks_core
