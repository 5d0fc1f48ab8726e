// The synchronisation status shown by the web UI: its record and JSON, the rule that turns an outcome into a status, and the one way to replace and announce it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "base/result.hpp"
#include "json/json_fields.hpp"
#include "store/store.hpp"

namespace quorvel {

class App;
struct AppState;

// What the synchronisation is doing or last did.
enum class SyncState : std::uint8_t {
  SignedOut = 0,     // no account is stored
  Idle = 1,          // signed in, nothing running, the last push or run (if any) succeeded
  Syncing = 2,       // a synchronisation run is in progress
  Offline = 3,       // the last push or run could not reach the server
  AuthRequired = 4,  // the server refused the credentials, or the password is not available
  Error = 5,         // the last push or run failed otherwise, or the connection cannot be rebuilt
};

}  // namespace quorvel

template <>
struct tasks_core::EnumTexts<quorvel::SyncState> {
  static constexpr std::string_view name = "SyncState";
  static constexpr std::string_view texts[] = {"signed-out", "idle", "syncing", "offline", "auth-required", "error"};
};

namespace quorvel {

// "signed-out", "idle", "syncing", "offline", "auth-required", "error".
inline std::string_view sync_state_name(SyncState state) { return tasks_core::enum_text(state); }

// The event that carries the status to the windows.
inline constexpr std::string_view kSyncStatusEvent = "sync-status";

struct SyncStatus {
  SyncState state = SyncState::SignedOut;
  std::optional<std::string> message;    // none for idle, syncing and signed-out
  std::optional<std::string> last_sync;  // the store's time of the last completed run, as stored
  std::uint64_t pending = 0;             // stored entries that are not synced, tombstones included

  bool operator==(const SyncStatus&) const = default;
};

constexpr auto field_list(const SyncStatus*) {
  using enum tasks_core::FieldUse;
  using tasks_core::Field;
  return tasks_core::fields("SyncStatus", Field{"state", &SyncStatus::state, required},
                            Field{"message", &SyncStatus::message}, Field{"lastSync", &SyncStatus::last_sync},
                            Field{"pending", &SyncStatus::pending, required});
}

// {"state", "message", "lastSync", "pending"} in this order; null for a missing message or time.
nlohmann::ordered_json sync_status_to_json(const SyncStatus& status);

// The status the program starts with: "signed-out" without an account, else "idle"; no message;
// the store's last synchronisation time and pending count.
SyncStatus initial_sync_status(const tasks_core::Store& store);

// A state with its message: what a push or a synchronisation run ends in.
struct StatusOutcome {
  SyncState state = SyncState::Idle;
  std::optional<std::string> message;

  bool operator==(const StatusOutcome&) const = default;
};

// Network failures give "offline", refused credentials "auth-required", every other kind "error",
// each with the error's display text. Told apart by kind only, never by text.
StatusOutcome status_for_error(const tasks_core::CoreError& error);

// Success gives "idle" without a message; a failure as status_for_error.
template <class T>
StatusOutcome status_for_outcome(const tasks_core::Result<T>& outcome) {
  return outcome.ok() ? StatusOutcome{SyncState::Idle, std::nullopt} : status_for_error(outcome.error());
}

// Replaces the held status with `state` and `message`, the store's last synchronisation time and
// its pending count taken now, and emits it as "sync-status" (a failed emission is dropped; the
// record stays replaced). Calls from several threads are put in one order: each records and emits
// before the next counts the store, so the last event always shows the held record.
// Takes the store's mutex itself: the caller must not hold it.
void set_sync_status(const App& app, SyncState state, std::optional<std::string> message = std::nullopt);
void set_sync_status(const App& app, StatusOutcome outcome);

// Sets the held state and message again, so that the pending count and the last synchronisation
// time are counted anew and emitted. Reads and replaces the held record in one step, so a status set
// meanwhile by another thread is never overwritten with an older one. Same locking as set_sync_status.
void refresh_sync_status(const App& app);

// A copy of the held record.
SyncStatus current_sync_status(AppState& state);

}  // namespace quorvel
