// A full sign-in (the "connect" command, with a password typed into the address as well), a
// restart's password load, a synchronisation and a sign-out, with every debug line switched on: no
// password, Authorization value or password-file content may reach the log.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "base/log.hpp"
#include "credentials/password_entry.hpp"
#include "dav/client.hpp"
#include "fake_caldav_site.hpp"
#include "session/connection.hpp"
#include "session/session.hpp"
#include "session/sign_in.hpp"
#include "sync/sync_run.hpp"
#include "temp_folder.hpp"
#include "text/base64.hpp"

using namespace quorvel;
using namespace quorvel::test;
using namespace tasks_core::test;

namespace {

constexpr const char* kPassword = "s3cret-Pw!";
constexpr const char* kTypedPassword = "typed-Secret";
constexpr const char* kFilePassword = "file-Secret";
constexpr const char* kDevPassword = "dev-Secret";

class LogLevels {
 public:
  LogLevels() {
    for (auto target : {"tasks_core", "quorvel_lib", "http_client", "dbus", "tracing"}) {
      tasks_core::set_log_level(target, tasks_core::LogLevel::Trace);
    }
  }
  ~LogLevels() { tasks_core::reset_log_levels(); }
};

}  // namespace

TEST(SessionLogTest, NoSecretEverReachesTheLog) {
  LogLevels levels;
  tasks_core::LogCapture log;
  // A Baikal-like account that asks for Basic authentication before it answers anything.
  const std::map<std::string, ScriptedReply> replies = {
      {"/dav.php/", principal_reply("/dav.php/principals/alice/")},
      {"/dav.php/principals/alice/", home_reply("/dav.php/principals/alice/", "/dav.php/calendars/alice/")},
      {"/dav.php/calendars/alice/",
       calendars_reply("/dav.php/calendars/alice/", "/dav.php/calendars/alice/work/", "Work", "7")},
      {"/dav.php/calendars/alice/work/", objects_reply("/dav.php/calendars/alice/work/t1.ics", "t1", "Plants")},
  };
  ScriptedHttpServer server([&replies](const ServedRequest& request) {
    if (!request.has_header("Authorization")) {
      return ScriptedReply::answer(401, {{"WWW-Authenticate", "Basic realm=\"dav\""}});
    }
    const auto it = replies.find(request.target.substr(0, request.target.find('?')));
    return it == replies.end() ? ScriptedReply::answer(404) : it->second;
  });
  TestApp t;

  // Sign-in as the window sends it.
  const std::string typed =
      "http://alice:" + std::string(kTypedPassword) + "@" + server.origin().substr(7) + "/dav.php";
  const auto signed_in = connect_command(
      t.app, R"({"args":{"serverUrl":")" + typed + R"(","username":"alice","password":")" + kPassword + R"("}})");
  ASSERT_TRUE(signed_in.ok()) << tasks_core::core_error_message(signed_in.error());
  EXPECT_EQ(signed_in->find(kTypedPassword), std::string::npos);
  EXPECT_EQ(signed_in->find(kPassword), std::string::npos);
  const std::string home = server.url("/dav.php/calendars/alice/");
  ASSERT_EQ(t.state().store.lock()->account->home_url, home);
  ASSERT_EQ(t.keyring->entries().at({"Quorvel", "alice@" + home}), kPassword);
  bool authorized = false;
  for (const auto& request : server.requests()) {
    authorized = authorized || request.has_header("Authorization");
    EXPECT_EQ(request.target.find(kTypedPassword), std::string::npos);
    for (const auto& [name, value] : request.headers) EXPECT_EQ(value.find(kTypedPassword), std::string::npos);
  }
  EXPECT_TRUE(authorized) << "the server was answered with the password";

  // A restart's password load, a synchronisation, and a request that fails (its debug line).
  store_client(t.state(), nullptr);
  restore_session(t.app);
  const auto connection = current_connection(t.state());
  ASSERT_NE(connection, nullptr);
  const auto synced = nlohmann::json::parse(sync_now(t.app));
  EXPECT_TRUE(synced["error"].is_null()) << synced["error"];
  auto closed = tasks_core::Url::parse("http://127.0.0.1:1/dav.php/");
  EXPECT_FALSE(tasks_core::dav_request(*connection->client, "PROPFIND", *closed, {}, std::nullopt).ok());

  // Sign-out, with legacy password files (one unreadable) to forget from.
  const std::string account_key = tasks_core::account_text("alice", home);
  tasks_core::write_file_text(t.folder / "credentials.json",
                              "{\"" + account_key + "\":\"" + kPassword + "\",\"x@h\":\"" + kFilePassword + "\"}");
  tasks_core::write_file_text(t.folder / "dev-secrets.json", std::string("{\"y@h\":\"") + kDevPassword + "\"");
  (void)sign_out(t.app, t.state());
  EXPECT_FALSE(t.keyring->read("Quorvel", account_key).ok());
  ASSERT_TRUE(t.writer->wait_for_writes(1));
  for (const auto& write : t.writer->writes()) {
    for (const char* secret : {kPassword, kTypedPassword}) EXPECT_EQ(write.bytes.find(secret), std::string::npos);
  }

  const std::vector<std::string> lines = log.lines();
  EXPECT_FALSE(lines.empty()) << "the debug lines were written";
  const std::string authorization = tasks_core::base64_encode(std::string("alice:") + kPassword);
  for (const auto& line : lines) {
    for (const std::string& secret :
         {std::string(kPassword), std::string(kTypedPassword), std::string(kFilePassword), std::string(kDevPassword),
          authorization, std::string("Authorization"), std::string("Basic ")}) {
      EXPECT_EQ(line.find(secret), std::string::npos) << secret << " in: " << line;
    }
  }
}
