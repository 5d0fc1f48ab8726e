// The account commands through quorvel-headless against the Baikal-like test server, with the
// password in the private test keyring (scripts/with-test-session.sh): their answers as the page
// receives them, keys in their order.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dav_proxy.hpp"
#include "headless/command_driver.hpp"
#include "headless/headless_fixture.hpp"
#include "other_client.hpp"
#include "test_servers.hpp"
#include "url/url.hpp"

namespace quorvel::test {
namespace {

using Json = nlohmann::ordered_json;

// Collects an object's keys in the order it holds them; ordered_json keeps insertion order, so
// comparing with the lists below checks both which keys an answer has and their order.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

const std::vector<std::string> kSnapshotKeys{"revision", "account", "lists",    "tasks",
                                             "lastSync", "pending", "conflicts"};
// The keys of a changes record, in order: the connect and sync_now results carry it under
// "changes", and sign_out answers with it at top level.
const std::vector<std::string> kChangesKeys{"from",      "to",      "tasks",    "removed", "lists",
                                            "conflicts", "account", "lastSync", "pending"};
const std::vector<std::string> kSyncResultKeys{"changes", "notices", "error"};

// The result of a call's answer line; a failed call fails the test.
Json result_of(const std::string& line) {
  // Parsing with exceptions turned off gives a discarded value for a line that is not JSON, so the
  // check below fails and shows the line instead of throwing.
  const Json answer = Json::parse(line, nullptr, false);
  EXPECT_TRUE(answer.is_object() && answer.contains("ok")) << line;
  // A null Json when "ok" is missing, so the key checks that follow fail rather than read a member
  // that is not there.
  return answer.is_object() && answer.contains("ok") ? answer["ok"] : Json();
}

// Set only for exactly "1" or "true"; an unset, empty or other value counts as not set.
bool flag_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && (std::string(value) == "1" || std::string(value) == "true");
}

TEST(HeadlessAccountTest, SignInSynchroniseAndSignOutAnswerTheirRecordsInOrder) {
  // Without the private keyring the test is skipped locally but fails under CI, so a CI run cannot
  // pass without having run it.
  if (!flag_set("QUORVEL_TEST_SESSION")) {
    const char* why = "no private test keyring: run the tests through scripts/with-test-session.sh";
    if (flag_set("CI")) FAIL() << why;
    GTEST_SKIP() << why;
  }
  tasks_core::test::TestServer server;
  QUORVEL_REQUIRE_SERVER(server, tasks_core::test::baikal_server());

  // The account is shared with tests that make and remove calendars at the same time: this one sees
  // only a calendar of its own, through a proxy.
  auto path_of = [](const std::string& url) {
    auto parsed = tasks_core::Url::parse(url);
    return parsed.ok() ? parsed->path() : std::string();
  };
  OtherClient other(server);
  const std::string home_path = path_of(server.calendar_home_url);
  // The process id in the calendar's path keeps runs at the same time on the same account apart;
  // the removal first clears one left behind by an earlier run with the same id.
  const std::string list = home_path + "account-commands-" + std::to_string(::getpid()) + "/";
  other.remove(list);
  const auto made = other.make_calendar(list, "Account commands");
  ASSERT_EQ(made.status, 201) << made.body << made.error;
  // The proxy's home listing keeps only the home and this calendar, so the lists in the connect
  // answer come from this test alone.
  auto proxy = std::make_unique<DavProxy>(other.root(), home_path, std::vector<std::string>{list});

  // The keyring is reached through the private session's bus.
  HeadlessOptions options;
  // Only these two variables, when set, are handed to the headless process, so it reaches the same
  // session bus and keyring as the test.
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
    if (const char* value = std::getenv(name)) options.environment.push_back(std::string(name) + "=" + value);
  }
  Headless headless;
  headless.start({}, options);
  CommandDriver driver(headless);

  // Connect is given the proxy's URL with the real server's base path, so the program's requests
  // go through the proxy and its filtered home listing.
  const Json signed_in = result_of(driver.call("connect", Json{{"args",
                                                                {{"serverUrl", proxy->url(path_of(server.base_url))},
                                                                 {"username", server.user},
                                                                 {"password", server.password}}}}
                                                              .dump()));
  EXPECT_EQ(keys_of(signed_in), kSyncResultKeys);
  EXPECT_EQ(keys_of(signed_in["changes"]), kChangesKeys);
  EXPECT_TRUE(signed_in["error"].is_null()) << signed_in.dump();
  EXPECT_EQ(signed_in["changes"]["account"]["username"], server.user);
  EXPECT_FALSE(signed_in["changes"]["lists"].empty());

  const Json synchronised = result_of(driver.call("sync_now"));
  EXPECT_EQ(keys_of(synchronised), kSyncResultKeys);
  EXPECT_EQ(keys_of(synchronised["changes"]), kChangesKeys);
  EXPECT_TRUE(synchronised["error"].is_null()) << synchronised.dump();
  EXPECT_TRUE(synchronised["changes"]["lastSync"].is_string());

  const Json signed_out = result_of(driver.call("sign_out"));
  EXPECT_EQ(keys_of(signed_out), kChangesKeys);
  EXPECT_TRUE(signed_out["account"].is_null());
  EXPECT_EQ(signed_out["lists"], Json::array());
  EXPECT_EQ(signed_out["tasks"], Json::array());
  EXPECT_EQ(signed_out["conflicts"], Json::array());

  EXPECT_EQ(driver.call("get_status"),
            ok_line(4, R"({"state":"signed-out","message":null,"lastSync":null,"pending":0})"));
  int code = 0;
  // The headless process is stopped before the proxy it talks to is destroyed, and the test's
  // calendar is removed last, straight on the server.
  headless.stop(&code);
  proxy.reset();
  other.remove(list);
}

}  // namespace
}  // namespace quorvel::test
