// The synchronisation run: push, list the task lists, fetch the changed ones, push again, stamp the time; and the "sync_now" command's answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <cstdint>
#include "base/result.hpp"
#include "json/json_fields.hpp"
#include "json/json_record_text.hpp"
#include "store/changes.hpp"

namespace quorvel {

class App;
struct AppState;

inline constexpr std::string_view kNotSignedInMessage = "Not signed in";

// The answer of "sync_now" (and of sign-in).
struct SyncResult {
  tasks_core::RecordText<tasks_core::Changes> changes;  // written after the run ended
  std::vector<std::string> notices;                     // the run's notices; empty when it failed
  std::optional<std::string> error;                     // the display text of the run's error; none on success
};

constexpr auto field_list(const SyncResult*) {
  using enum tasks_core::FieldUse;
  using tasks_core::Field;
  return tasks_core::fields("SyncResult", Field{"changes", &SyncResult::changes, required},
                            Field{"notices", &SyncResult::notices, required}, Field{"error", &SyncResult::error});
}

// One compact JSON object with the keys changes, notices and error, in this order.
std::string sync_result_to_json(const SyncResult& result);

// The answer of a finished run: its notices, or the display text of its error, and the store's
// changes since the revision `from` (read when the command began), written now. Takes the store's
// mutex; the caller holds no lock.
SyncResult sync_result_of(AppState& state, std::uint64_t from, tasks_core::Result<std::vector<std::string>> outcome);

// The same answer as sync_result_to_json(sync_result_of(state, from, outcome)).
std::string sync_answer_json(AppState& state, std::uint64_t from, tasks_core::Result<std::vector<std::string>> outcome);

// The store's revision now, read under its mutex: the `from` of a command's changes.
std::uint64_t store_revision(AppState& state);

// Performs one run and answers its notices, or its error. Waits (up to the credential wait) for the
// stored password to be loaded; without a connection it may reload the password, at most once per
// retry interval, and otherwise ends early with "Not signed in" or "Please sign in again" (without
// the synchronisation lock, a snapshot or a save). Once it holds the synchronisation lock it always
// ends with a status, a "changes" event and a scheduled cache save. Stops at the first failure,
// keeping what was already merged; the notices of a failed run are not answered but emitted as
// "notices". Blocking: call it on a worker; the caller holds no lock.
tasks_core::Result<std::vector<std::string>> run_sync(const App& app);

// The body of the "sync_now" command: runs, then answers the SyncResult as JSON. A failed run is
// reported in `error`, never as a command error.
std::string sync_now(const App& app);

// The run started by the --sync launch flag or the tray's "Sync now": starts run_sync on the
// runtime; it reports through the status, the changes, the saved cache and, when the run has
// notices, the "notices" event.
void sync_on_launch(const App& app);

}  // namespace quorvel
