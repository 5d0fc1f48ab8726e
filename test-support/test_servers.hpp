// Connection details of the real CalDAV test servers (Baikal-like sabre/dav, Radicale) for server tests.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace tasks_core::test {

// One running test server, as its start script described it. Tests running in
// parallel share a server: each test works on item names (or calendars) of its own.
struct TestServer {
  std::string name;      // "baikal" or "radicale"
  std::string root_url;  // http://127.0.0.1:PORT/
  std::string base_url;  // where CalDAV discovery starts (…/dav.php/ on Baikal)
  std::string auth;      // "digest" or "basic"
  std::string realm;
  std::string user;
  std::string password;
  std::string principal_url;
  std::string calendar_home_url;
  std::string tasks_url;   // a calendar for VTODO only
  std::string events_url;  // a calendar for VEVENT only
  std::string data_dir;    // the server's storage (for the seeding helper)
  std::string info_file;   // the file these details came from
};

// A server, or why there is none.
struct ServerLookup {
  std::optional<TestServer> server;
  std::string problem;
};

// Reads a server's details from QUORVEL_<NAME>_ENV (the server.env of a server started
// by hand) when that is set, else from the file the CTest fixture wrote into the build
// tree (test-servers/<name>.env).
ServerLookup find_test_server(std::string_view name);
ServerLookup baikal_server();
ServerLookup radicale_server();

// Reads a KEY=VALUE details file as the start scripts write it.
ServerLookup read_server_info(const std::string& path, std::string_view name);

// True when the environment variable CI says so ("true" or "1"): a missing server then
// fails the test instead of skipping it.
bool running_in_ci();

// Parameterised tests that run once against each server.
class EachServerTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override;
  TestServer server;
};

}  // namespace tasks_core::test

// In a test body or SetUp: fills `var` (a TestServer) from `lookup`, or ends the test:
// skipped with the reason outside CI, failed in CI.
#define QUORVEL_REQUIRE_SERVER(var, lookup)      \
  do {                                           \
    auto quorvel_lookup_ = (lookup);             \
    if (!quorvel_lookup_.server) {               \
      if (::tasks_core::test::running_in_ci()) { \
        FAIL() << quorvel_lookup_.problem;       \
      } else {                                   \
        GTEST_SKIP() << quorvel_lookup_.problem; \
      }                                          \
    }                                            \
    (var) = std::move(*quorvel_lookup_.server);  \
  } while (false)
