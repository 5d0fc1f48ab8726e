// A full sign-in and sign-out with every debug line switched on: no password, Authorization value
// or password-file content may reach the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "base64.hpp"
#include "connection.hpp"
#include "credentials/password_entry.hpp"
#include "dav/client.hpp"
#include "log.hpp"
#include "scripted_http_server.hpp"
#include "server_address.hpp"
#include "session.hpp"
#include "store/server_ops.hpp"
#include "temp_folder.hpp"

using namespace quorvel;
using namespace quorvel::test;
using tasks_core::test::ScriptedHttpServer;
using tasks_core::test::ScriptedReply;
using tasks_core::test::ServedRequest;

namespace {

// The four passwords differ so that a leaked one shows which path let it out: the password kept in
// the store, the one typed into the address, and the two held in the legacy password files.
constexpr const char* kPassword = "s3cret-Pw!";
constexpr const char* kTypedPassword = "typed-Secret";
constexpr const char* kFilePassword = "file-Secret";
constexpr const char* kDevPassword = "dev-Secret";

// A minimal 207 body that lists the calendar home as a collection. The scripted server sends it
// only to requests that carry Authorization.
const char* const kMultistatus =
    R"(<?xml version="1.0"?><d:multistatus xmlns:d="DAV:"><d:response><d:href>/dav.php/calendars/alice/</d:href>)"
    R"(<d:propstat><d:prop><d:resourcetype><d:collection/></d:resourcetype></d:prop>)"
    R"(<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response></d:multistatus>)";

// A scope guard that raises each listed log target to Trace for the test's lifetime. Its
// destructor resets every level, so later tests run with the defaults.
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
  // Any request without Authorization gets a 401 and a Basic challenge. The client's first
  // PROPFIND is therefore refused, and only its retry may send credentials, which is why exactly
  // two requests are expected below.
  ScriptedHttpServer server([](const ServedRequest& request) {
    if (!request.has_header("Authorization")) {
      return ScriptedReply::answer(401, {{"WWW-Authenticate", "Basic realm=\"dav\""}});
    }
    return ScriptedReply::answer(207, {{"Content-Type", "application/xml; charset=utf-8"}}, kMultistatus);
  });

  TestApp t;
  // Sign-in as the sign-in form does it, with a password typed into the address as well.
  const std::string typed = "http://alice:" + std::string(kTypedPassword) + "@127.0.0.1:" +
                            std::to_string(server.port()) + "/dav.php/";
  // The typed userinfo is stripped here, so the home URL built from the address must carry no
  // credentials, as the ASSERT_FALSE below checks.
  const std::string address = remove_userinfo(typed);
  auto home = tasks_core::Url::parse(address + "calendars/alice/");
  ASSERT_TRUE(home.ok());
  ASSERT_FALSE(home->has_credentials());
  ASSERT_TRUE(store_password(t.app, "alice", home->href(), kPassword).ok());
  tasks_core::Account account{address, "alice", address + "principals/alice/", home->href(), false};
  t.edit([&](tasks_core::Store& store) { tasks_core::set_account(store, account); });
  auto client = tasks_core::build_http_client(*home, tasks_core::Credentials{"alice", kPassword}, false);
  ASSERT_TRUE(client.ok());
  store_client(t.state(), std::make_shared<const Connection>(Connection{*client, *home}));
  t.state().credentials_ready.set();

  const auto connection = current_connection(t.state());
  auto answer = tasks_core::dav_request(*connection->client, "PROPFIND", connection->home,
                                        {{"Depth", "0"}}, tasks_core::RequestBody{"application/xml", "<x/>"});
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer->status, 207);
  // The first request is the one the server refused with 401; the second is the retry that carries
  // the Authorization header.
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_TRUE(server.requests()[1].has_header("Authorization"));
  // The typed password must stay out of every request target sent to the server, and not only out
  // of the log.
  for (const auto& request : server.requests()) EXPECT_EQ(request.target.find(kTypedPassword), std::string::npos);

  // A request that fails writes its debug line.
  auto closed = tasks_core::Url::parse("http://127.0.0.1:1/dav.php/");
  // Nothing is expected to listen on port 1 of the loopback, so this request fails and its failure
  // path writes a debug line into the capture.
  EXPECT_FALSE(tasks_core::dav_request(*connection->client, "PROPFIND", *closed, {}, std::nullopt).ok());

  // A restart: the connection rebuilt from the stored account and password.
  store_client(t.state(), nullptr);
  // Rebuilds the connection from the stored account and password; the non-null check proves the
  // restore ran, so its debug lines are in the capture too.
  restore_session(t.app);
  ASSERT_NE(current_connection(t.state()), nullptr);

  // Sign-out, with legacy password files (one unreadable) to forget from.
  const std::string account_key = tasks_core::account_text("alice", home->href());
  // The first file's key is the signed-in account, so sign-out finds an entry to forget. The other
  // entry holds a second password that must stay out of the log as well.
  tasks_core::write_file_text(t.folder / "credentials.json", "{\"" + account_key + "\":\"" + kPassword +
                                                                 "\",\"x@h\":\"" + kFilePassword + "\"}");
  // This file is written without its closing brace, so it cannot be parsed; its password still
  // must not appear in any line.
  tasks_core::write_file_text(t.folder / "dev-secrets.json", std::string("{\"y@h\":\"") + kDevPassword + "\"");
  (void)sign_out(t.app, t.state());
  EXPECT_FALSE(t.keyring->read("Quorvel", account_key).ok());
  // Blocks until the writer reports one write, so the lines are read only after it.
  ASSERT_TRUE(t.writer->wait_for_writes(1));

  const std::vector<std::string> lines = log.lines();
  // An empty capture would let the loop below pass without checking anything, so at least one line
  // is required.
  EXPECT_FALSE(lines.empty()) << "the debug lines were written";
  // The Basic credential value for alice, as the client would send it after "Basic ".
  const std::string authorization = tasks_core::base64_encode(std::string("alice:") + kPassword);
  for (const auto& line : lines) {
    // The header name and the "Basic " scheme are banned along with the values, so no line may
    // mention the header in any form.
    for (const std::string& secret : {std::string(kPassword), std::string(kTypedPassword), std::string(kFilePassword),
                                      std::string(kDevPassword), authorization, std::string("Authorization"),
                                      std::string("Basic ")}) {
      EXPECT_EQ(line.find(secret), std::string::npos) << secret << " in: " << line;
    }
  }
}
