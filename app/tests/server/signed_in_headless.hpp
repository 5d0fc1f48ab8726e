// quorvel-headless signed in to the Baikal-like test server through a proxy that shows only the test's own two calendars, with a second plain-HTTP client on the same account.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dav_proxy.hpp"
#include "headless/command_driver.hpp"
#include "other_client.hpp"
#include "test_servers.hpp"
#include "url/url.hpp"

namespace quorvel::test {

// One answer line read back: the result, or the error text.
struct HeadlessAnswer {
  bool ok = false;
  nlohmann::ordered_json result;               // when ok
  std::string error;                           // when not
  std::vector<nlohmann::ordered_json> before;  // the lines printed before the answer
};

class SignedInHeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* session = std::getenv("QUORVEL_TEST_SESSION");
    if (session == nullptr || std::string(session) != "1") {
      const char* why = "no private test keyring: run the tests through scripts/with-test-session.sh";
      if (tasks_core::test::running_in_ci()) FAIL() << why;
      GTEST_SKIP() << why;
    }
    QUORVEL_REQUIRE_SERVER(server, tasks_core::test::baikal_server());
    other = std::make_unique<OtherClient>(server);
    home_path = path_of(server.calendar_home_url);

    // Calendars of this test alone: tests share the account and run at the same time.
    std::string tag;
    for (char c : std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())) {
      if (std::isalnum(static_cast<unsigned char>(c))) tag += static_cast<char>(std::tolower(c));
    }
    tag = "cmd-" + tag.substr(0, 40) + "-" + std::to_string(::getpid());
    list_a = home_path + tag + "-a/";
    list_b = home_path + tag + "-b/";
    for (const std::string& list : {list_a, list_b}) {
      other->remove(list);  // left over from an interrupted run
      const auto made = other->make_calendar(list, list == list_a ? "List A" : "List B");
      ASSERT_EQ(made.status, 201) << made.body << made.error;
    }
    proxy = std::make_unique<DavProxy>(other->root(), home_path, std::vector<std::string>{list_a, list_b});

    // The keyring of the private session holds the password.
    HeadlessOptions options;
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
      if (const char* value = std::getenv(name)) options.environment.push_back(std::string(name) + "=" + value);
    }
    headless.start({}, options);
    driver = std::make_unique<CommandDriver>(headless);
    nlohmann::json args = {{"args",
                            {{"serverUrl", proxy->url(path_of(server.base_url))},
                             {"username", server.user},
                             {"password", server.password},
                             {"acceptInvalidCerts", false}}}};
    const HeadlessAnswer signed_in = call("connect", args);
    ASSERT_TRUE(signed_in.ok) << signed_in.error;
    ASSERT_TRUE(signed_in.result["error"].is_null()) << signed_in.result.dump();
    ASSERT_EQ(signed_in.result["changes"]["lists"].size(), 2u) << signed_in.result.dump();
  }

  void TearDown() override {
    if (driver) {
      call("sign_out", nlohmann::json::object());  // the keyring entry goes with the account
      int code = 0;
      headless.stop(&code);
    }
    proxy.reset();
    if (other) {
      other->remove(list_a);
      other->remove(list_b);
    }
  }

  static std::string path_of(const std::string& url) {
    auto parsed = tasks_core::Url::parse(url);
    return parsed.ok() ? parsed->path() : std::string();
  }

  // Calls a command and reads up to its answer.
  HeadlessAnswer call(const std::string& name, const nlohmann::json& arguments, const std::string& window = "main") {
    std::vector<std::string> others;
    const std::string text = driver->call(name, arguments.dump(), window, &others);
    HeadlessAnswer answer;
    for (const std::string& line : others) answer.before.push_back(nlohmann::ordered_json::parse(line, nullptr, false));
    const nlohmann::ordered_json line = nlohmann::ordered_json::parse(text, nullptr, false);
    answer.ok = line.is_object() && line.contains("ok");
    if (answer.ok) {
      answer.result = line["ok"];
    } else if (line.is_object() && line.contains("error")) {
      answer.error = line["error"];
    }
    return answer;
  }
  // The result of a call that must succeed.
  nlohmann::ordered_json ok(const std::string& name, const nlohmann::json& arguments,
                            const std::string& window = "main") {
    const HeadlessAnswer answer = call(name, arguments, window);
    EXPECT_TRUE(answer.ok) << name << " " << arguments.dump() << ": " << answer.error;
    return answer.result;
  }
  // The error text of a call that must fail.
  std::string refused(const std::string& name, const nlohmann::json& arguments) {
    const HeadlessAnswer answer = call(name, arguments);
    EXPECT_FALSE(answer.ok) << name << " " << arguments.dump() << " answered " << answer.result.dump();
    return answer.error;
  }
  // The whole snapshot as the program answers it.
  std::string snapshot_text() {
    std::vector<std::string> ignored;
    const std::string line = driver->call("get_snapshot", "{}", "main", &ignored);
    return nlohmann::ordered_json::parse(line)["ok"].dump();
  }
  nlohmann::ordered_json snapshot() { return ok("get_snapshot", nlohmann::json::object()); }

  // Reads the program's lines until the push it has scheduled has run (its "snapshot" event with
  // nothing pending); answers that snapshot.
  nlohmann::ordered_json wait_for_push() {
    while (auto text = headless.read_text()) {
      const nlohmann::ordered_json line = nlohmann::ordered_json::parse(*text, nullptr, false);
      if (line.is_object() && line.value("event", "") == "changes" && line["payload"]["pending"] == 0) {
        return line["payload"];
      }
    }
    ADD_FAILURE() << "no push ended";
    return {};
  }

  // The task of the snapshot with the id, or null.
  static nlohmann::ordered_json task_in(const nlohmann::ordered_json& snapshot, const std::string& id) {
    for (const auto& task : snapshot["tasks"]) {
      if (task["id"] == id) return task;
    }
    return nullptr;
  }

  // The objects the server holds in a calendar, href → text: listed with PROPFIND, read with GET.
  std::map<std::string, std::string> server_objects(const std::string& list) {
    const auto listing = other->send("PROPFIND", list,
                                     "<?xml version=\"1.0\"?><d:propfind xmlns:d=\"DAV:\"><d:prop><d:getetag/>"
                                     "</d:prop></d:propfind>",
                                     {"Depth: 1", "Content-Type: application/xml; charset=utf-8"});
    EXPECT_EQ(listing.status, 207) << listing.body << listing.error;
    std::map<std::string, std::string> objects;
    const std::regex href("<(?:[A-Za-z0-9]+:)?href>([^<]*)</(?:[A-Za-z0-9]+:)?href>");
    for (auto it = std::sregex_iterator(listing.body.begin(), listing.body.end(), href); it != std::sregex_iterator();
         ++it) {
      const std::string path = path_of(other->root() + (*it)[1].str());
      if (path == list || path.size() < 4 || path.substr(path.size() - 4) != ".ics") continue;
      const auto fetched = other->get(path);
      EXPECT_EQ(fetched.status, 200) << path;
      objects[path] = fetched.body;
    }
    return objects;
  }

  // The value of the first line of a calendar text that starts with `name` (":" or ";" follows it).
  static std::string property(const std::string& ics, const std::string& name) {
    std::size_t at = 0;
    while ((at = ics.find(name, at)) != std::string::npos) {
      const bool line_start = at == 0 || ics[at - 1] == '\n';
      const char after = at + name.size() < ics.size() ? ics[at + name.size()] : '\0';
      if (line_start && (after == ':' || after == ';')) {
        const std::size_t colon = ics.find(':', at);
        return ics.substr(colon + 1, ics.find("\r\n", colon) - colon - 1);
      }
      at += name.size();
    }
    return {};
  }

  tasks_core::test::TestServer server;
  std::unique_ptr<OtherClient> other;
  std::unique_ptr<DavProxy> proxy;
  Headless headless;
  std::unique_ptr<CommandDriver> driver;
  std::string home_path;
  std::string list_a;
  std::string list_b;
};

}  // namespace quorvel::test
