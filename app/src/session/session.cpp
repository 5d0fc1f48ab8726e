/*
 * Loads, keeps and drops the account's session. store_password and sign_out hand keyring and disk
 * work to the runtime's blocking pool and wait on its future. client_from_account reads the stored
 * account, builds a client and installs it through install_connection_if_current. restore_session
 * runs that on a detached thread and then sets `credentials_ready`. Both sign_out and
 * restore_session take `sync_lock` first and the store's mutex inside it.
 */
#include "session/session.hpp"

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "base/log.hpp"
#include "credentials/password_entry.hpp"
#include "session/connection.hpp"
#include "session/forget_credentials.hpp"
#include "state.hpp"
#include "store/changes.hpp"
#include "store/server_ops.hpp"
#include "sync/cache_save.hpp"
#include "sync/push.hpp"

namespace quorvel {

namespace {

using tasks_core::CoreError;

// Called only inside catch blocks, where the exception is never null; a non-standard exception
// gives "unknown failure".
std::string exception_text(std::exception_ptr failure) {
  try {
    std::rethrow_exception(std::move(failure));
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

}  // namespace

tasks_core::Status store_password(const App& app, std::string_view username, std::string_view home_url,
                                  std::string_view password) {
  try {
    auto written = app.runtime().run_blocking(
        [app, username = std::string(username), home_url = std::string(home_url), password = std::string(password)] {
          return tasks_core::store_password(app.credentials(), username, home_url, password);
        });
    // get blocks until the pool ran the task; a throwing task, or one the runtime dropped unrun (a
    // broken promise), rethrows here and becomes the Internal error.
    return written.get();
  } catch (...) {
    return CoreError::internal("the password task ended abnormally: " + exception_text(std::current_exception()));
  }
}

std::optional<AccountIdentity> stored_identity(AppState& state) {
  auto store = state.store.lock();
  if (!store->account) return std::nullopt;
  return AccountIdentity{store->account->username, store->account->home_url};
}

ClientOutcome client_from_account(const App& app) {
  AppState& state = app.state();
  std::optional<tasks_core::Account> account;
  {
    auto store = state.store.lock();
    account = store->account;
  }
  // The account is copied out so the store's mutex is not held while the keyring is read.
  if (!account) return {{SyncState::SignedOut, std::nullopt}, std::nullopt, false};
  const AccountIdentity identity{account->username, account->home_url};

  // A failure seen after the account changed (a sign-out deletes the entry being read) is not
  // this account's outcome any more.
  const auto failed = [&](SyncState state_word, std::string message) -> ClientOutcome {
    // A sign-out makes stored_identity empty, which also counts as a change.
    if (stored_identity(state) != identity) return {{SyncState::Idle, std::nullopt}, identity, true};
    return {{state_word, std::move(message)}, identity, false};
  };

  auto password = app.credentials().read(tasks_core::kCredentialService,
                                         tasks_core::account_text(account->username, account->home_url));
  auto home = tasks_core::Url::parse(account->home_url);
  if (!password.ok() || !home.ok()) {
    if (!password.ok()) {
      tasks_core::log_warn(tasks_core::log_target::app, "the stored password is not available: {}",
                           tasks_core::core_error_message(password.error()));
    }
    return failed(SyncState::AuthRequired, std::string(kSignInAgainMessage));
  }
  // The connection's URL carries no user information; the credentials travel only in Credentials.
  home->clear_credentials();

  auto client = tasks_core::build_http_client(*home, tasks_core::Credentials{account->username, std::move(*password)},
                                              account->accept_invalid_certs);
  if (!client.ok()) return failed(SyncState::Error, tasks_core::core_error_message(client.error()));

  auto connection = std::make_shared<const Connection>(Connection{std::move(*client), std::move(*home)});
  const InstallOutcome installed =
      install_connection_if_current(state, account->username, account->home_url, std::move(connection));
  // Only AccountChanged supersedes; AlreadyHeld still reports "idle" for this account.
  return {{SyncState::Idle, std::nullopt}, identity, installed == InstallOutcome::AccountChanged};
}

void restore_session(const App& app) {
  AppState& state = app.state();
  try {
    const ClientOutcome outcome = client_from_account(app);
    if (!outcome.superseded) {
      std::lock_guard sync(state.sync_lock);
      // Checked under `sync_lock`, so a sign-out cannot change the account or status between this
      // check and the set.
      const bool settled = outcome.status.state == SyncState::Idle && current_connection(state) != nullptr;
      if (!settled && stored_identity(state) == outcome.account) set_sync_status(app, outcome.status);
    }
  } catch (...) {
    tasks_core::log_error(tasks_core::log_target::app, "loading the stored account failed: {}",
                          exception_text(std::current_exception()));
  }
  // Reached after any exception too, so `credentials_ready` is always set once the load ends.
  state.credentials_ready.set();
}

tasks_core::Status start_restore_session(const App& app) {
  try {
    // The thread gets its own copy of `app` and is never joined.
    std::thread([app] { restore_session(app); }).detach();
  } catch (const std::system_error& e) {
    return CoreError::internal(std::string("could not start the credential thread: ") + e.what());
  }
  return {};
}

std::string sign_out(const App& app, AppState& state) {
  // The waiting count is raised before blocking on `sync_lock` and lowered as soon as the lock is
  // held.
  state.sign_outs_waiting.fetch_add(1);
  std::unique_lock sync(state.sync_lock);
  state.sign_outs_waiting.fetch_sub(1);

  std::optional<tasks_core::Account> removed;
  std::uint64_t from = 0;
  // Keeps the dropped connection alive until the store's mutex is released, so that it is never
  // torn down under that mutex.
  auto dropped = current_connection(state);
  {
    // Dropping the connection and emptying the store happen in one hold of the store's mutex, so a
    // start-up load that checks the account under the same mutex never installs a connection for
    // the account being removed.
    auto store = state.store.lock();
    // The revision before emptying, so the answer built below includes the emptying's changes.
    from = store->revision;
    // Takes `client_lock` with the store's mutex held, the allowed order.
    store_client(state, nullptr);
    removed = tasks_core::clear_account(*store);
  }
  // If this was the last reference, the old connection is torn down here, with no mutex held.
  dropped.reset();

  // Empty when the store held no account; then no password is forgotten.
  if (removed) {
    try {
      app.runtime()
          .run_blocking([app, data_dir = state.data_dir, home_url = removed->home_url, username = removed->username] {
            forget_credentials(app.credentials(), data_dir, home_url, username);
          })
          .get();
    } catch (...) {
      // Forgetting is best effort; sign-out goes on whatever happened.
    }
  }

  set_sync_status(app, SyncState::SignedOut);
  emit_changes(app);
  schedule_save(app);

  std::string changes;
  {
    auto store = state.store.lock();
    changes = tasks_core::changes_json_of_store(*store, from);
  }
  // The changes are read before `sync_lock` is released, so no push or run changes the store
  // between the status update and this answer.
  sync.unlock();
  return changes;
}

}  // namespace quorvel
