// Synchronisation measurements against a running test server: the core's half of a run, and what the measurements share.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "dav/client.hpp"
#include "url/url.hpp"

namespace quorvel::bench {

// The details of a running test server, from the server.env file its start script wrote.
struct ServerDetails {
  std::string base_url;
  std::string user;
  std::string password;
  std::string principal_url;
  std::string calendar_home_url;
  std::string tasks_url;
  std::string log_file;  // the server's log: one "Accepted" line per connection, one request each
};

// Reads a server.env file; false (with a message on standard error) when a detail is missing.
bool read_server_details(const std::string& env_file, ServerDetails& out);

// Connections the server accepted so far. PHP's built-in server closes every connection after one
// answer, so this counts requests, authentication challenges included.
long accepted_connections(const std::string& log_file);

// Prints "WHAT failed: MESSAGE" on standard error.
void report_failure(std::string_view what, const tasks_core::CoreError& error);

// A client signed in to the test server, and its calendar home.
struct ServerClient {
  std::shared_ptr<tasks_core::DavClient> client;
  tasks_core::Url home;
};

// The client for the test server; none (with a message on standard error) when it cannot be had.
std::optional<ServerClient> client_for(const ServerDetails& server);

// The server half of the synchronisation run through the core's requests and store operations
// (collection listing, merge of the calendars, one full query for each new list, merge of the
// objects, stamp), first into an empty store, then again with nothing changed on the server, with
// the same client. Nothing to push, no status, events or locks; the application library is not
// linked. Prints core.first.* and core.nochange.* figures. Answers the process exit code.
int measure_core_requests(const ServerDetails& server);

}  // namespace quorvel::bench
