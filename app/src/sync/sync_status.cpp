#include "sync/sync_status.hpp"

#include <utility>

#include "json/json_record_tree.hpp"
#include "state.hpp"
#include "store/server_ops.hpp"

namespace quorvel {

using tasks_core::CoreError;

nlohmann::ordered_json sync_status_to_json(const SyncStatus& status) { return tasks_core::record_to_json(status); }

SyncStatus initial_sync_status(const tasks_core::Store& store) {
  SyncStatus status;
  status.state = store.account ? SyncState::Idle : SyncState::SignedOut;
  status.last_sync = store.last_sync;
  status.pending = tasks_core::pending_count(store);
  return status;
}

StatusOutcome status_for_error(const CoreError& error) {
  switch (error.kind) {
    case CoreError::Kind::Network:
      return {SyncState::Offline, tasks_core::core_error_message(error)};
    case CoreError::Kind::Auth:
      return {SyncState::AuthRequired, tasks_core::core_error_message(error)};
    default:
      return {SyncState::Error, tasks_core::core_error_message(error)};
  }
}

namespace {

// Counts the store, replaces the held record with the one `choose` makes from the held one and the
// counts, and emits it; the whole under the status order lock (see AppState::sync_status_order).
template <class Choose>
void publish_status(const App& app, Choose&& choose) {
  AppState& state = app.state();
  std::lock_guard order(state.sync_status_order);

  std::optional<std::string> last_sync;
  std::uint64_t pending = 0;
  {
    auto store = state.store.lock();
    last_sync = store->last_sync;
    pending = tasks_core::pending_count(*store);
  }

  SyncStatus next;
  {
    auto held = state.sync_status.lock();
    StatusOutcome outcome = choose(*held);
    next.state = outcome.state;
    next.message = std::move(outcome.message);
    next.last_sync = std::move(last_sync);
    next.pending = pending;
    *held = next;
  }

  // A status that cannot be delivered is dropped; the record stays replaced.
  (void)app.emit(kSyncStatusEvent, sync_status_to_json(next));
}

}  // namespace

void set_sync_status(const App& app, SyncState state, std::optional<std::string> message) {
  publish_status(app, [&](const SyncStatus&) { return StatusOutcome{state, std::move(message)}; });
}

void set_sync_status(const App& app, StatusOutcome outcome) {
  set_sync_status(app, outcome.state, std::move(outcome.message));
}

void refresh_sync_status(const App& app) {
  publish_status(app, [](const SyncStatus& held) { return StatusOutcome{held.state, held.message}; });
}

SyncStatus current_sync_status(AppState& state) { return state.sync_status.copy(); }

}  // namespace quorvel
