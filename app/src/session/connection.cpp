/*
 * Replaces and conditionally installs the shared connection held in the application state.
 * store_client swaps it under `client_lock` and releases the old reference only after unlocking.
 * install_connection_if_current keeps the store's mutex for the whole check and install, taking
 * `client_lock` second, in the same order store_client's callers use.
 */
#include "session/connection.hpp"

#include <mutex>
#include <shared_mutex>
#include <utility>

#include "state.hpp"

namespace quorvel {

void store_client(AppState& state, std::shared_ptr<const Connection> connection) {
  std::shared_ptr<const Connection> old;
  {
    std::unique_lock lock(state.client_lock);
    old = std::exchange(state.client, std::move(connection));
  }
  // `old` is let go here, outside the lock: its last user may be this thread.
}

InstallOutcome install_connection_if_current(AppState& state, std::string_view username, std::string_view home_url,
                                             std::shared_ptr<const Connection> connection) {
  auto store = state.store.lock();
  const auto& account = store->account;
  if (!account || account->username != username || account->home_url != home_url) {
    return InstallOutcome::AccountChanged;
  }
  std::unique_lock lock(state.client_lock);
  // An existing connection is kept; the unused one passed in is released when the function
  // returns.
  if (state.client) return InstallOutcome::AlreadyHeld;
  state.client = std::move(connection);
  return InstallOutcome::Installed;
}

}  // namespace quorvel
