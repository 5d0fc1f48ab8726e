// quorvel-headless signed in to a real test server through a ListingProxy, for the server tests of
// the commands: the private test keyring of scripts/with-test-session.sh holds the password, a
// second client prepares and reads back the server's side, and each test owns its calendars.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "headless/command_driver.hpp"
#include "headless/headless_fixture.hpp"
#include "listing_proxy.hpp"
#include "other_client.hpp"
#include "test_servers.hpp"
#include "url/url.hpp"

namespace quorvel::test {

using Json = nlohmann::ordered_json;

inline bool env_flag(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && (std::string(value) == "1" || std::string(value) == "true");
}

// The environment that lets the driver reach the private test keyring.
inline HeadlessOptions keyring_options() {
  HeadlessOptions options;
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
    if (const char* value = std::getenv(name)) options.environment.push_back(std::string(name) + "=" + value);
  }
  return options;
}

inline std::string path_of(const std::string& url) {
  auto parsed = tasks_core::Url::parse(url);
  return parsed.ok() ? parsed->path() : std::string();
}

// The result of an answer line; an error answer fails the test.
inline Json result_of(const std::string& line) {
  const Json answer = Json::parse(line, nullptr, false);
  EXPECT_TRUE(answer.is_object() && answer.contains("ok")) << line;
  return answer.is_object() && answer.contains("ok") ? answer["ok"] : Json();
}
// The error text of an answer line; a successful answer fails the test.
inline std::string error_of(const std::string& line) {
  const Json answer = Json::parse(line, nullptr, false);
  EXPECT_TRUE(answer.is_object() && answer.contains("error")) << line;
  return answer.is_object() && answer.contains("error") && answer["error"].is_string()
             ? answer["error"].get<std::string>()
             : std::string();
}

inline std::string vcalendar(const std::string& component) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quorvel//Server tests//EN\r\n" + component + "END:VCALENDAR\r\n";
}

// A test's own calendars on a shared server, and quorvel-headless signed in to them.
class HeadlessServerTest : public tasks_core::test::EachServerTest {
 protected:
  void SetUp() override {
    if (!env_flag("QUORVEL_TEST_SESSION")) {
      const char* why = "no private test keyring: run the tests through scripts/with-test-session.sh";
      if (env_flag("CI")) FAIL() << why;
      GTEST_SKIP() << why;
    }
    EachServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    other = std::make_unique<OtherClient>(server);
    home = path_of(server.calendar_home_url);

    std::string tag;
    for (char c : std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())) {
      if (std::isalnum(static_cast<unsigned char>(c))) tag += static_cast<char>(std::tolower(c));
    }
    tag = "cmd-" + tag.substr(0, 30) + "-" + std::to_string(::getpid());
    task_list = home + tag + "-tasks/";
    event_calendar = home + tag + "-events/";
    for (const std::string& path : {task_list, event_calendar}) other->remove(path);
    const auto tasks = other->make_calendar(task_list, "Tasks of " + tag);
    ASSERT_EQ(tasks.status, 201) << tasks.body << tasks.error;
    const auto events = make_event_calendar(event_calendar);
    ASSERT_EQ(events.status, 201) << events.body << events.error;

    proxy = std::make_unique<ListingProxy>(other->root(), home, std::vector<std::string>{task_list, event_calendar});
    start_headless(true);
    const Json signed_in = result_of(driver->call("connect", Json{{"args",
                                                                   {{"serverUrl", proxy->url(path_of(server.base_url))},
                                                                    {"username", server.user},
                                                                    {"password", server.password}}}}
                                                                 .dump()));
    ASSERT_TRUE(signed_in.is_object() && signed_in["error"].is_null()) << signed_in.dump();
  }

  void TearDown() override {
    driver.reset();
    headless.reset();
    if (other) {
      for (const std::string& path : {task_list, event_calendar}) other->remove(path);
      if (proxy) {
        for (const std::string& path : proxy->made()) other->remove(path);
      }
    }
    proxy.reset();
  }

  // Starts the driver on the test's home (again after stop_headless), with or without the keyring.
  std::vector<nlohmann::json> start_headless(bool with_keyring) {
    if (!headless) headless = std::make_unique<Headless>();
    driver.reset();
    auto lines = headless->start({}, with_keyring ? keyring_options() : HeadlessOptions{});
    driver = std::make_unique<CommandDriver>(*headless);
    return lines;
  }

  // Ends the driver as the program ends (its exit hook saves the cache); keeps the home.
  void stop_headless() {
    int code = -1;
    headless->stop(&code);
    EXPECT_EQ(code, 0);
  }

  // Starts the driver again with the keyring and waits until it holds the connection: the
  // password is loaded on a thread of its own, and only a request shows that it is in place. The
  // probe is a calendar read, which pushes nothing.
  void start_signed_in() {
    start_headless(true);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < give_up) {
      proxy->clear_exchanges();
      result_of(driver->call("get_events", R"({"from":"2000-01-01","to":"2000-01-02"})"));
      if (!proxy->exchanges().empty()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the stored password was not loaded";
  }

  OtherReply make_event_calendar(const std::string& path) const {
    return other->send("MKCALENDAR", path,
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<c:mkcalendar xmlns:d=\"DAV:\" "
                       "xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:set><d:prop><d:displayname>Events</d:displayname>"
                       "<c:supported-calendar-component-set><c:comp name=\"VEVENT\"/>"
                       "</c:supported-calendar-component-set></d:prop></d:set></c:mkcalendar>",
                       {"Content-Type: application/xml; charset=utf-8"});
  }

  // "METHOD target" of the requests the program sent since the last clear_exchanges, leaving out
  // those the server answered 401 (the client's own authentication round trips).
  std::vector<std::string> sent() const {
    std::vector<std::string> out;
    for (const std::string& exchange : proxy->exchanges()) {
      const auto space = exchange.rfind(' ');
      if (exchange.substr(space + 1) != "401") out.push_back(exchange.substr(0, space));
    }
    return out;
  }

  std::unique_ptr<OtherClient> other;
  std::unique_ptr<ListingProxy> proxy;
  std::unique_ptr<Headless> headless;
  std::unique_ptr<CommandDriver> driver;
  std::string home;
  std::string task_list;
  std::string event_calendar;
};

}  // namespace quorvel::test
