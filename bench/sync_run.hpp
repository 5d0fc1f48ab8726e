// Synchronisation measurements against a running test server: the core's requests, and the hook for the whole run.
#pragma once

#include <string>

namespace quorvel::bench {

// The details of a running test server, from the server.env file its start script wrote.
struct ServerDetails {
  std::string base_url;
  std::string user;
  std::string password;
  std::string calendar_home_url;
  std::string tasks_url;
  std::string log_file;  // the server's log: one "Accepted" line per connection, one request each
};

// Reads a server.env file; false (with a message on standard error) when a detail is missing.
bool read_server_details(const std::string& env_file, ServerDetails& out);

// The requests of a first synchronisation of the task collection through the core (collection
// listing, one full query, the objects stored and indexed), then those of a synchronisation that
// finds the collection tag unchanged, with the same client. Prints core.first.* and
// core.nochange.* figures. Answers the process exit code.
int measure_core_requests(const ServerDetails& server);

// The whole synchronisation run of the program (first run into an empty store, then a run with
// nothing changed). Prints sync.first.* and sync.nochange.* figures; answers the exit code.
int measure_sync_run(const ServerDetails& server);

}  // namespace quorvel::bench
