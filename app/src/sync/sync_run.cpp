#include "sync/sync_run.hpp"

#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "dav/requests.hpp"
#include "session/connection.hpp"
#include "session/session.hpp"
#include "state.hpp"
#include "store/changes.hpp"
#include "store/remote_merge.hpp"
#include "store/server_ops.hpp"
#include "sync/cache_save.hpp"
#include "sync/push.hpp"
#include "sync/push_changes.hpp"
#include "sync/sync_fetch.hpp"
#include "sync/sync_status.hpp"

namespace quorvel {

using tasks_core::CoreError;
using tasks_core::Result;

namespace {

bool store_has_account(AppState& state) {
  auto store = state.store.lock();
  return store->account.has_value();
}

// Rebuilds the connection from the stored account and password, at most once per retry interval.
// Answers the error that ends the run when the reload reports a state other than "idle" (that
// state is then the status); none to go on.
std::optional<CoreError> reload_connection(const App& app) {
  AppState& state = app.state();
  if (!store_has_account(state)) return std::nullopt;
  const SteadyClock::time_point now = app.timings().monotonic_now();
  {
    auto last = state.last_credential_retry.lock();
    // A time in the future (the clock went back) also means: not now.
    if (*last && (now < **last || now - **last < app.timings().credential_retry_interval)) return std::nullopt;
    *last = now;
  }

  StatusOutcome outcome;
  try {
    outcome = app.runtime().run_blocking([app] { return client_from_account(app); }).get().status;
  } catch (...) {
    return std::nullopt;  // the reload itself broke down: go on as if it had brought nothing
  }
  if (outcome.state == SyncState::Idle) return std::nullopt;
  std::string text = outcome.message.value_or(std::string(kSignInAgainMessage));
  set_sync_status(app, outcome.state, std::move(outcome.message));
  return CoreError::internal(std::move(text));
}

// The end of a run that has no connection to use: "signed-out" without an account, else
// "auth-required".
CoreError end_without_connection(const App& app) {
  if (!store_has_account(app.state())) {
    set_sync_status(app, SyncState::SignedOut);
    return CoreError::internal(std::string(kNotSignedInMessage));
  }
  set_sync_status(app, SyncState::AuthRequired, std::string(kSignInAgainMessage));
  return CoreError::internal(std::string(kSignInAgainMessage));
}

// The steps of a run that talk to the server, in order; the first failure ends them.
tasks_core::Status sync_with_server(AppState& state, const Connection& connection,
                                    const tasks_core::MultigetPacing& pacing, std::vector<std::string>& notices) {
  const tasks_core::DavClient& client = *connection.client;
  if (auto pushed = push_changes(state.store, client, connection.home, notices, state.push_memory); !pushed.ok()) {
    return pushed;
  }

  auto calendars = tasks_core::list_calendars(client, connection.home);
  if (!calendars.ok()) return std::move(calendars).error();
  // Taken before any later write: the changes since tell whether a creation without answer arrived.
  state.push_memory.list_sync_tokens.clear();
  state.push_memory.written_since_listing.clear();
  for (const tasks_core::RemoteCalendar& calendar : *calendars) {
    if (calendar.sync_token) state.push_memory.list_sync_tokens[calendar.href] = *calendar.sync_token;
  }
  std::vector<tasks_core::StaleList> stale;
  {
    auto store = state.store.lock();
    stale = tasks_core::apply_remote_calendars(*store, *calendars, notices);
  }

  // A sign-out waiting for the run ends its downloads: it empties the store anyway.
  const tasks_core::StopCheck stop = [&state] { return state.sign_outs_waiting.load() > 0; };
  for (const tasks_core::StaleList& list : stale) {
    auto fetched =
        fetch_stale_list(state.store, client, connection.home, list, state.foreign_objects, pacing, notices, stop);
    if (!fetched.ok()) return fetched;
  }

  std::size_t pending = 0;
  {
    auto store = state.store.lock();
    pending = tasks_core::pending_count(*store);
  }
  if (pending > 0) {
    if (auto pushed = push_changes(state.store, client, connection.home, notices, state.push_memory); !pushed.ok()) {
      return pushed;
    }
  }

  auto store = state.store.lock();
  tasks_core::mark_synced(*store);
  return {};
}

}  // namespace

std::string sync_result_to_json(const SyncResult& result) {
  std::string out;
  out.reserve(result.changes.text.size() + 64);
  tasks_core::append_record_json(out, result);
  return out;
}

std::string sync_answer_json(AppState& state, std::uint64_t from, Result<std::vector<std::string>> outcome) {
  return sync_result_to_json(sync_result_of(state, from, std::move(outcome)));
}

std::uint64_t store_revision(AppState& state) {
  auto store = state.store.lock();
  return store->revision;
}

Result<std::vector<std::string>> run_sync(const App& app) {
  AppState& state = app.state();
  // Past the wait, the run goes on as if the password had been loaded.
  (void)state.credentials_ready.wait_for(app.timings().credential_wait);

  std::shared_ptr<const Connection> connection = current_connection(state);
  if (!connection) {
    if (auto ended = reload_connection(app)) return *ended;
    connection = current_connection(state);
  }
  if (!connection) return end_without_connection(app);

  std::unique_lock sync(state.sync_lock);
  // A sign-out or a sign-in may have dropped or replaced the connection while the run waited: the
  // old one must never bring its account's data into the store.
  connection = current_connection(state);
  if (!connection) {
    sync.unlock();
    return end_without_connection(app);
  }
  set_sync_status(app, SyncState::Syncing);
  std::vector<std::string> notices;
  const tasks_core::Status outcome = sync_with_server(state, *connection, app.timings().multiget_pacing, notices);
  set_sync_status(app, status_for_outcome(outcome));
  // A failed run answers only its error, but its notices each tell of local work given up (a change
  // the server refused, an unsaved task whose list is gone): they still reach the user.
  if (!outcome.ok()) emit_notices(app, notices);
  emit_changes(app);
  schedule_save(app);
  if (!outcome.ok()) return outcome.error();
  return notices;
}

SyncResult sync_result_of(AppState& state, std::uint64_t from, Result<std::vector<std::string>> outcome) {
  SyncResult result;
  {
    auto store = state.store.lock();
    result.changes.text = tasks_core::changes_json_of_store(*store, from);
  }
  if (outcome.ok()) {
    result.notices = std::move(outcome).value();
  } else {
    result.error = tasks_core::core_error_message(outcome.error());
  }
  return result;
}

std::string sync_now(const App& app) {
  const std::uint64_t from = store_revision(app.state());
  return sync_answer_json(app.state(), from, run_sync(app));
}

void sync_on_launch(const App& app) {
  app.runtime().spawn_network([app] {
    // Nobody reads this run's answer, so its notices go out as an event like those of a push.
    auto outcome = run_sync(app);
    if (outcome.ok()) emit_notices(app, *outcome);
  });
}

}  // namespace quorvel
