/*
 * Finds the external CalDAV test servers. A server name selects an environment variable naming its
 * KEY=VALUE file, or else a file of that name under QUORVEL_TEST_SERVERS_DIR, and read_server_info
 * turns that file into a TestServer. A lookup gives either a server with an empty message, or none
 * with a message saying what is wrong and how to start one. EachServerTest looks up the server
 * named by its test parameter.
 */
#include "test_servers.hpp"

#include <cstdlib>
#include <fstream>
#include <map>
#include <utility>

#include "text/text.hpp"

namespace tasks_core::test {
namespace {

std::string env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string how_to_start(std::string_view name) {
  return "Run the server tests through ctest (its fixtures start the servers), or start one with "
         "scripts/test-servers/start-" +
         std::string(name) + ".sh and set QUORVEL_" + ascii_upper(name) + "_ENV to its server.env.";
}

}  // namespace

bool running_in_ci() {
  const std::string ci = env_or_empty("CI");
  // Only "true" in any case, or "1", counts; unset or any other value is false.
  return ascii_iequals(ci, "true") || ci == "1";
}

ServerLookup read_server_info(const std::string& path, std::string_view name) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return {std::nullopt, "No " + std::string(name) + " test server: cannot read " + path + ". " + how_to_start(name)};
  }
  std::map<std::string, std::string, std::less<>> values;
  std::string line;
  while (std::getline(in, line)) {
    // Drops a trailing CR so files with CRLF line ends read the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    const auto eq = line.find('=');
    // A line without '=' or with an empty key rejects the whole file.
    if (eq == std::string::npos || eq == 0) {
      return {std::nullopt, path + ": not a KEY=VALUE line: " + line};
    }
    // emplace keeps the first value of a repeated key.
    values.emplace(line.substr(0, eq), line.substr(eq + 1));
  }

  TestServer server;
  const std::pair<const char*, std::string*> fields[] = {
      {"DAV_SERVER", &server.name},
      {"DAV_ROOT_URL", &server.root_url},
      {"DAV_BASE_URL", &server.base_url},
      {"DAV_AUTH", &server.auth},
      {"DAV_REALM", &server.realm},
      {"DAV_USER", &server.user},
      {"DAV_PASSWORD", &server.password},
      {"DAV_PRINCIPAL_URL", &server.principal_url},
      {"DAV_CALENDAR_HOME_URL", &server.calendar_home_url},
      {"DAV_TASKS_URL", &server.tasks_url},
      {"DAV_EVENTS_URL", &server.events_url},
      {"DAV_DATA_DIR", &server.data_dir},
  };
  // All twelve keys must be present and non-empty; keys beyond these are ignored.
  for (const auto& [key, field] : fields) {
    const auto it = values.find(key);
    if (it == values.end() || it->second.empty()) {
      return {std::nullopt, path + ": " + key + " is missing"};
    }
    *field = it->second;
  }
  // Rejects a file that describes a different server than the one asked for.
  if (server.name != name) {
    return {std::nullopt, path + " describes a " + server.name + " server, not " + std::string(name)};
  }
  if (server.auth != "digest" && server.auth != "basic") {
    return {std::nullopt, path + ": DAV_AUTH must be digest or basic, not " + server.auth};
  }
  server.info_file = path;
  return {std::move(server), ""};
}

ServerLookup find_test_server(std::string_view name) {
  const std::string override_path = env_or_empty(("QUORVEL_" + ascii_upper(name) + "_ENV").c_str());
  // A set, non-empty variable takes the place of the default file.
  if (!override_path.empty()) return read_server_info(override_path, name);
  return read_server_info(std::string(QUORVEL_TEST_SERVERS_DIR) + "/" + std::string(name) + ".env", name);
}

ServerLookup baikal_server() { return find_test_server("baikal"); }
ServerLookup radicale_server() { return find_test_server("radicale"); }

void EachServerTest::SetUp() { QUORVEL_REQUIRE_SERVER(server, find_test_server(GetParam())); }

}  // namespace tasks_core::test
