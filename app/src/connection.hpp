// The signed-in account's connection (its CalDAV client and calendar home) and how the application
// state holds and replaces it.
#pragma once

#include <memory>

#include "dav/client.hpp"
#include "url.hpp"

namespace quorvel {

// Shared by reference counting: a user takes a counted reference and lets the state's lock go at
// once, so a request never runs under the lock and a replaced connection lives on until its last
// request ends.
struct Connection {
  std::shared_ptr<const tasks_core::DavClient> client;  // holds the account's Credentials
  tasks_core::Url home;                                 // the calendar-home URL, without user information
};

}  // namespace quorvel
