#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "app_fixture.hpp"
#include "base/log.hpp"
#include "fake_caldav_site.hpp"
#include "session/connection.hpp"
#include "session/sign_in.hpp"
#include "state.hpp"
#include "sync/sync_status.hpp"

using namespace quorvel;
using namespace quorvel::test;
using namespace tasks_core::test;
using tasks_core::MemoryCredentialStore;

namespace {

// A whole Baikal-like account: discovery at /dav.php/, one task list "Work" with one task.
void serve_account(FakeCalDavSite& site) {
  site.set("/dav.php/", principal_reply("/dav.php/principals/alice/"));
  site.set("/dav.php/principals/alice/", home_reply("/dav.php/principals/alice/", "/dav.php/calendars/alice/"));
  site.set("/dav.php/calendars/alice/",
           calendars_reply("/dav.php/calendars/alice/", "/dav.php/calendars/alice/work/", "Work", "7"));
  site.set("/dav.php/calendars/alice/work/",
           objects_reply("/dav.php/calendars/alice/work/t1.ics", "t1", "Water the plants"));
}

std::string error_text(const tasks_core::Result<std::string>& result) {
  return result.ok() ? "<succeeded>" : tasks_core::core_error_message(result.error());
}

// Nothing of a signed-out state changed: no account, no connection, no password, still signed out.
void expect_still_signed_out(TestApp& app) {
  EXPECT_FALSE(app.state().store.lock()->account.has_value());
  EXPECT_FALSE(current_connection(app.state()));
  EXPECT_TRUE(app.keyring->entries().empty());
  EXPECT_EQ(current_sync_status(app.state()).state, SyncState::SignedOut);
}

}  // namespace

TEST(ConnectTest, ASelfSignedServerIsRefusedUnlessInvalidCertificatesAreAccepted) {
  FakeCalDavSite site(/*tls=*/true);
  serve_account(site);
  TestApp app;

  const auto refused = connect(app.app, app.state(), ConnectArgs{site.url("/dav.php"), "alice", "pw", false});
  EXPECT_EQ(error_text(refused).rfind("The server's TLS certificate isn't trusted (", 0), 0u) << error_text(refused);
  expect_still_signed_out(app);

  const auto answer = connect(app.app, app.state(), ConnectArgs{site.url("/dav.php"), "alice", "pw", true});
  ASSERT_TRUE(answer.ok()) << error_text(answer);
  const auto json = nlohmann::ordered_json::parse(*answer);
  ASSERT_EQ(json.size(), 3u);
  EXPECT_EQ(json.begin().key(), "changes");
  EXPECT_EQ(json["notices"], nlohmann::ordered_json::array());
  EXPECT_TRUE(json["error"].is_null()) << json["error"];
  const auto& changes = json["changes"];
  EXPECT_EQ(changes["account"]["serverUrl"], site.url("/dav.php"));
  EXPECT_EQ(changes["account"]["homeUrl"], site.url("/dav.php/calendars/alice/"));
  EXPECT_EQ(changes["account"]["acceptInvalidCerts"], true);
  ASSERT_EQ(changes["lists"].size(), 1u);
  EXPECT_EQ(changes["lists"][0]["name"], "Work");
  ASSERT_EQ(changes["tasks"].size(), 1u);
  EXPECT_EQ(changes["tasks"][0]["summary"], "Water the plants");

  const auto store = app.state().store.lock();
  EXPECT_EQ(store->tasks.size(), 1u);
  EXPECT_TRUE(store->last_sync.has_value());
  EXPECT_EQ(app.keyring->entries().size(), 1u);
}

TEST(ConnectTest, AFailedFirstSynchronisationIsReportedInsideTheAnswer) {
  FakeCalDavSite site;
  serve_account(site);
  site.set("/dav.php/calendars/alice/", ScriptedReply::answer(500, {}, "broken"));
  TestApp app;

  const auto answer = connect(app.app, app.state(), ConnectArgs{site.url("/dav.php/"), "alice", "pw", false});
  ASSERT_TRUE(answer.ok()) << error_text(answer);
  const auto json = nlohmann::ordered_json::parse(*answer);
  EXPECT_EQ(json["error"], "The server returned an error (500): Internal Server Error");
  EXPECT_EQ(json["notices"], nlohmann::ordered_json::array());
  EXPECT_EQ(json["changes"]["account"]["username"], "alice");

  // Signed in all the same.
  EXPECT_TRUE(current_connection(app.state()));
  EXPECT_EQ(app.keyring->entries().size(), 1u);
  EXPECT_EQ(current_sync_status(app.state()).state, SyncState::Error);
}

TEST(ConnectTest, RefusedCredentialsStoreNothing) {
  FakeCalDavSite site;
  serve_account(site);
  site.set("/dav.php/", ScriptedReply::answer(401, {{"WWW-Authenticate", "Basic realm=\"BaikalDAV\""}}));
  TestApp app;

  const auto answer = connect(app.app, app.state(), ConnectArgs{site.url("/dav.php/"), "alice", "wrong", false});
  EXPECT_EQ(error_text(answer), "The server rejected the username or password");
  expect_still_signed_out(app);
  EXPECT_EQ(app.keyring->calls(MemoryCredentialStore::Operation::Write), 0);
  EXPECT_TRUE(app.events->named("changes").empty());
}

TEST(ConnectTest, TheCommandsArgumentsAreReadStrictlyBeforeAnythingRuns) {
  FakeCalDavSite site;
  serve_account(site);
  TestApp app;
  const std::string address = site.url("/dav.php/");
  const std::string cases[] = {
      R"({"args":{"serverUrl":")" + address + R"(","username":"alice","password":"pw","acceptInvalidCerts":null}})",
      R"({"args":{"serverUrl":")" + address + R"(","username":"alice","username":"bob","password":"pw"}})",
      R"({"args":{"serverUrl":")" + address + R"(","password":"pw"}})",
      R"({"args":{"serverUrl":")" + address + R"(","username":7,"password":"pw"}})",
      R"({"arguments":{}})",
  };
  for (const auto& text : cases) {
    const auto answer = connect_command(app.app, text);
    const auto message = error_text(answer);
    EXPECT_NE(message.find("\"args\""), std::string::npos) << text << " gave " << message;
    EXPECT_NE(message.find(" connect"), std::string::npos) << text << " gave " << message;
  }
  EXPECT_TRUE(site.paths().empty());
  expect_still_signed_out(app);

  // Keys the command does not know are passed over; the switch defaults to false.
  const auto answer = connect_command(
      app.app, R"({"args":{"serverUrl":")" + address + R"(","username":"alice","password":"pw","extra":[1]}})");
  ASSERT_TRUE(answer.ok()) << error_text(answer);
  EXPECT_FALSE(app.state().store.lock()->account->accept_invalid_certs);
}

TEST(ConnectTest, NoPasswordReachesTheLogOrTheStoredAccount) {
  for (auto target : {"tasks_core", "quorvel_lib"}) tasks_core::set_log_level(target, tasks_core::LogLevel::Trace);
  tasks_core::LogCapture log;
  FakeCalDavSite site;
  serve_account(site);
  // The typed path answers nothing, its dav.php hangs up (a debug line naming the address), and
  // the well-known path leads to the service.
  site.set("/x/dav.php/", ScriptedReply::with(ScriptedReply::Action::Close));
  site.set("/.well-known/caldav", ScriptedReply::redirect(301, "/dav.php/"));
  TestApp app;

  const std::string typed = "http://alice:typed-secret@" + site.origin().substr(7) + "/x";
  const auto answer = connect(app.app, app.state(), ConnectArgs{typed, "alice", "real-secret", false});
  tasks_core::reset_log_levels();
  ASSERT_TRUE(answer.ok()) << error_text(answer);

  EXPECT_EQ(app.state().store.lock()->account->server_url, site.url("/x"));
  EXPECT_EQ(answer->find("typed-secret"), std::string::npos);
  EXPECT_EQ(answer->find("real-secret"), std::string::npos);
  const auto lines = log.lines();
  EXPECT_FALSE(lines.empty()) << "the debug lines were written";
  for (const auto& line : lines) {
    for (const char* secret : {"typed-secret", "real-secret", "Authorization"}) {
      EXPECT_EQ(line.find(secret), std::string::npos) << secret << " in: " << line;
    }
  }
}
