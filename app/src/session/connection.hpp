// The signed-in account's connection (its CalDAV client and calendar home) and how the application
// state holds and replaces it.
#pragma once

#include <memory>
#include <string_view>

#include "dav/client.hpp"
#include "url/url.hpp"

namespace quorvel {

struct AppState;

// Shared by reference counting: a user takes a counted reference (current_connection) and lets the
// state's lock go at once, so a request never runs under the lock and a replaced connection lives
// on until its last request ends.
struct Connection {
  std::shared_ptr<const tasks_core::DavClient> client;  // holds the account's Credentials
  tasks_core::Url home;                                 // the calendar-home URL, without user information
};

// Puts `connection` (or none) in place of the held one under the write lock. Any thread; may be
// called with the store's mutex held (the store's mutex always comes first).
void store_client(AppState& state, std::shared_ptr<const Connection> connection);

enum class InstallOutcome {
  Installed,
  AlreadyHeld,     // a connection was held: it stays, the new one is dropped
  AccountChanged,  // the store holds no account, or another user name or calendar home
};

// Installs a connection built for the account (`username`, `home_url`, both as the account stores
// them) only when no connection is held and the store still holds that account, checking and
// installing in one step: under the store's mutex, then the connection's write lock. A sign-out or
// a sign-in that changed either meanwhile thus always wins over a slow loader. The caller must not
// hold the store's mutex.
InstallOutcome install_connection_if_current(AppState& state, std::string_view username, std::string_view home_url,
                                             std::shared_ptr<const Connection> connection);

}  // namespace quorvel
