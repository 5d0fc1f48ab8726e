/*
 * Keeps PushMemory in step with a push's answers. change_uid reads the UID from a change's text;
 * creation_uids gathers the UIDs of a pass's creations, which remember_moves uses to recognise a
 * deletion as the old half of a move. remember_unsure_write and remember_creation_token record
 * writes whose outcome is unknown. forget_settled clears every per-key record once the store no
 * longer holds the key pending.
 */
#include "sync/push_memory.hpp"

#include <algorithm>
#include <utility>

#include "model/task.hpp"

namespace tasks_core {

std::string change_uid(const PendingChange& change) {
  // A text that does not parse gives an empty UID, which every caller here treats as no task.
  auto task = task_from_entry(change.href, "", change.ics, true);
  return task.ok() ? task->uid : std::string();
}

std::set<std::string> creation_uids(const std::vector<PendingChange>& changes) {
  std::set<std::string> uids;
  for (const PendingChange& change : changes) {
    if (change.state != EntryState::Created) continue;
    // Empty UIDs are skipped, and the set collapses creations that share a UID.
    if (std::string uid = change_uid(change); !uid.empty()) uids.insert(std::move(uid));
  }
  return uids;
}

void remember_moves(PushMemory& memory, const std::set<std::string>& created, const PendingChange& change,
                    const PutOutcome& answer) {
  if (answer.kind == PutOutcome::Kind::PreconditionFailed) return;
  if (change.state == EntryState::Created) {
    // Only a stored creation ends a move, so a refused or lost one stays held. The emptiness check
    // spares parsing the text when no move is known.
    if (answer.kind == PutOutcome::Kind::Stored && !memory.moved_uids.empty())
      memory.moved_uids.erase(change_uid(change));
  } else if (change.state == EntryState::Deleted) {
    // A deletion counts as the old half of a move only when a creation in the same pass carries
    // its UID.
    if (std::string uid = change_uid(change); !uid.empty() && created.count(uid) != 0) memory.moved_uids.insert(uid);
  }
}

void remember_unsure_write(PushMemory& memory, const PendingChange& change) {
  if (change.state == EntryState::Deleted) {
    memory.unsure_deletions.insert(change.key);
    return;
  }
  std::vector<std::string>& texts = memory.unsure_texts[change.key];
  // A text already kept is not added again, so repeated retries of one write take one slot.
  if (std::find(texts.begin(), texts.end(), change.ics) != texts.end()) return;
  texts.push_back(change.ics);
  // With kMaxUnsureTexts at 8, a ninth distinct text pushes out the oldest.
  if (texts.size() > kMaxUnsureTexts) texts.erase(texts.begin());
}

void remember_creation_token(PushMemory& memory, const Store& store, const PendingChange& change) {
  // try_emplace keeps the first token taken for a key, so later unknown outcomes never replace it.
  if (change.state != EntryState::Created || memory.written_since_listing.count(change.key) != 0) return;
  auto entry = store.entries.find(change.key);
  if (entry == store.entries.end()) return;
  auto token = memory.list_sync_tokens.find(entry->second.list_id);
  if (token != memory.list_sync_tokens.end()) memory.creation_sync_tokens.try_emplace(change.key, token->second);
}

void forget_settled(PushMemory& memory, const Store& store, const std::string& key) {
  auto it = store.entries.find(key);
  // A key still pending may meet its server copy again, so its records must stay.
  if (it != store.entries.end() && is_pending(it->second)) return;
  memory.unsure_texts.erase(key);
  memory.unsure_deletions.erase(key);
  memory.unsettled_creations.erase(key);
  memory.carried_keys.erase(key);
  memory.creation_sync_tokens.erase(key);
}

bool is_moved_here(const PushMemory& memory, const PendingChange& change) {
  return change.state == EntryState::Created && memory.moved_uids.count(change_uid(change)) != 0;
}

}  // namespace tasks_core
