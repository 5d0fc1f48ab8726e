// Synchronisation measurements against a running test server: the core's half of a run, and the hook for the whole run.
#pragma once

#include <string>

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

// The server half of the synchronisation run through the core's requests and store operations
// (collection listing, merge of the calendars, one full query for each new list, merge of the
// objects, stamp), first into an empty store, then again with nothing changed on the server, with
// the same client. Nothing to push, no status, events or locks. Prints core.first.* and
// core.nochange.* figures. Answers the process exit code.
int measure_core_requests(const ServerDetails& server);

// The program's synchronisation run (run_sync on an application state holding the connection):
// a first run into an empty store, the cache save it schedules, then a run with nothing changed.
// Prints sync.first.* and sync.nochange.* figures; answers the exit code.
int measure_sync_run(const ServerDetails& server);

}  // namespace quorvel::bench
