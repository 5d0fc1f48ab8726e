// The account's session: its password in the keyring, the start-up load that rebuilds the
// connection from the stored account, and signing out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "sync/sync_status.hpp"

namespace quorvel {

class App;
struct AppState;

// The message of an account whose password is not available.
inline constexpr std::string_view kSignInAgainMessage = "Please sign in again";

// Sign-in's glue: writes the password of the account (user name, home URL text as the account will
// store it) on the blocking pool and waits for it. Fails with CoreError::Internal
// "Could not store the password: " and the keyring's description, or with
// "the password task ended abnormally: ..." when the blocking task did not finish.
tasks_core::Status store_password(const App& app, std::string_view username, std::string_view home_url,
                                  std::string_view password);

// Who the store's account is: the two values its password entry and its connection are tied to.
struct AccountIdentity {
  std::string username;
  std::string home_url;  // as the account stores it

  bool operator==(const AccountIdentity&) const = default;
};

// The store's account now, if any (takes the store's mutex).
std::optional<AccountIdentity> stored_identity(AppState& state);

// What loading the stored account's connection came to.
struct ClientOutcome {
  StatusOutcome status;
  // The account it was loaded for; none when the store held none.
  std::optional<AccountIdentity> account;
  // The store's account changed while its password was read (a sign-out or another sign-in):
  // nothing was installed, the state is "idle", and the status belongs to whoever changed it.
  bool superseded = false;
};

// Rebuilds the connection of the stored account from its password in the keyring:
// - no account: "signed-out";
// - no readable password, or a home URL that does not parse: "auth-required", kSignInAgainMessage;
// - a client that cannot be built: "error" with the error's display text;
// - otherwise "idle", with the connection installed unless one is held already or the account
//   changed meanwhile (install_connection_if_current).
// Every outcome but "signed-out" is superseded when the account changed meanwhile.
// Blocks on the keyring: only on the start-up thread or the blocking pool. Never holds the store's
// mutex while it waits.
ClientOutcome client_from_account(const App& app);

// The start-up load: client_from_account, then `credentials_ready`, which is set whatever happened.
// In between, under `sync_lock` (so that a sign-out's status is never overwritten), the status the
// load ended in is set, except when a connection is held and the outcome is "idle" (the start
// already set "idle"), or when the store's account is no longer the one loaded for.
void restore_session(const App& app);

// Starts restore_session on its own plain, detached thread. Fails with CoreError::Internal when no
// thread can be started.
tasks_core::Status start_restore_session(const App& app);

// The "sign_out" command: under `sync_lock`, drops the connection and empties the store (one step
// under the store's mutex), forgets the removed account's password on the blocking pool, sets
// "signed-out", schedules the cache save, and answers the changes since the revision before the
// emptying as their JSON text (starting at the floor the emptying raised). Never fails. Runs on a runtime worker.
std::string sign_out(const App& app, AppState& state);

}  // namespace quorvel
