// Sign-in against the real test servers: the Baikal-like sabre/dav server (Digest) and Radicale
// (Basic), from the addresses users type, through to the first synchronisation.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_fixture.hpp"
#include "credentials/password_entry.hpp"
#include "dav_proxy.hpp"
#include "fake_caldav.hpp"
#include "mounted_proxy.hpp"
#include "other_client.hpp"
#include "session/connection.hpp"
#include "session/sign_in.hpp"
#include "state.hpp"
#include "sync/sync_status.hpp"
#include "test_servers.hpp"

using namespace quorvel;
using namespace quorvel::test;
using tasks_core::test::TestServer;

namespace {

std::string without_trailing_slash(std::string url) {
  if (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// Gives an empty path when the URL does not parse, instead of failing the test here.
std::string url_path(const std::string& url) {
  auto parsed = tasks_core::Url::parse(url);
  return parsed.ok() ? parsed->path() : std::string();
}

// A succeeded result gives "<succeeded>", which can never equal an expected error text, so
// EXPECT_EQ on an error message fails visibly instead of passing.
template <class T>
std::string error_text(const tasks_core::Result<T>& result) {
  return result.ok() ? "<succeeded>" : tasks_core::core_error_message(result.error());
}

}  // namespace

// Every spelling must reach the same principal and calendar home, while the account keeps the
// address exactly as typed.
TEST(SignInServerTest, BaikalIsFoundFromEveryUsualAddress) {
  TestServer server;
  QUORVEL_REQUIRE_SERVER(server, tasks_core::test::baikal_server());
  const std::string origin = without_trailing_slash(server.root_url);
  const std::string typed[] = {
      origin,
      origin + "/",
      origin + "/dav.php",
      origin + "/dav.php/",
      origin + "/.well-known/caldav",
      // A path that holds nothing: the usual places at the server's root still answer.
      origin + "/dav.phq/",
  };
  for (const auto& address : typed) {
    auto plan = plan_sign_in(ConnectArgs{address, server.user, server.password, false});
    ASSERT_TRUE(plan.ok()) << address << ": " << error_text(plan);
    // Not normalised: origin + "/" is stored with its slash.
    EXPECT_EQ(plan->account.server_url, address);
    EXPECT_EQ(plan->account.principal_url, server.principal_url) << address;
    EXPECT_EQ(plan->account.home_url, server.calendar_home_url) << address;
  }
}

// Baikal installed in a folder of a web site that has nothing at the usual places of its root: the
// folder is found, a mistyped folder (or the bare origin) finds no service after every candidate.
TEST(SignInServerTest, AMistypedFolderOfABaikalInstallationFindsNoService) {
  TestServer server;
  QUORVEL_REQUIRE_SERVER(server, tasks_core::test::baikal_server());
  // The site serves the server's base path under "/cal", which is why the expected principal and
  // home below are site.url("/cal" + path).
  MountedProxy site(without_trailing_slash(server.root_url), "/cal", url_path(server.base_url));

  const std::string no_service =
      "No CalDAV service was found at this address. Try the full URL of Baikal's dav.php, e.g. "
      "https://baikal.example.com/dav.php";
  for (const char* path : {"/cla", "/"}) {
    const auto plan = plan_sign_in(ConnectArgs{site.url(path), server.user, server.password, false});
    EXPECT_EQ(error_text(plan), no_service) << path;
  }
  // Each sign-in asks a candidate at most once. "/cla" tries its own folder and its dav.php, then
  // the three root candidates. For "/", the folder's dav.php is the root's "/dav.php/", so it
  // comes once, before ".well-known". That makes nine requests in all.
  std::vector<std::string> asked;
  for (const auto& request : site.requests()) asked.push_back(request.target);
  EXPECT_EQ(asked, (std::vector<std::string>{"/cla/", "/cla/dav.php/", "/.well-known/caldav", "/dav.php/",
                                             "/baikal/html/dav.php/", "/", "/dav.php/", "/.well-known/caldav",
                                             "/baikal/html/dav.php/"}));

  // The right folder succeeds through the same site, after the failed attempts above.
  const auto plan = plan_sign_in(ConnectArgs{site.url("/cal"), server.user, server.password, false});
  ASSERT_TRUE(plan.ok()) << error_text(plan);
  EXPECT_EQ(plan->account.principal_url, site.url("/cal" + url_path(server.principal_url)));
  EXPECT_EQ(plan->account.home_url, site.url("/cal" + url_path(server.calendar_home_url)));
}

TEST(SignInServerTest, RadicaleIsFoundFromItsRoot) {
  TestServer server;
  QUORVEL_REQUIRE_SERVER(server, tasks_core::test::radicale_server());
  auto plan = plan_sign_in(ConnectArgs{server.root_url, server.user, server.password, false});
  ASSERT_TRUE(plan.ok()) << error_text(plan);
  EXPECT_EQ(plan->account.principal_url, server.principal_url);
  EXPECT_EQ(plan->account.home_url, server.calendar_home_url);
}

class SignInEachServerTest : public tasks_core::test::EachServerTest {};

// A refused password must leave no trace: no account, no connection, no keyring entry, no
// scheduled save, no writes and no cache file.
TEST_P(SignInEachServerTest, AWrongPasswordIsRefusedAndNothingIsStored) {
  TestApp app;
  const auto answer =
      connect(app.app, app.state(), ConnectArgs{server.root_url, server.user, server.password + "x", false});
  EXPECT_EQ(error_text(answer), "The server rejected the username or password");
  EXPECT_FALSE(app.state().store.lock()->account.has_value());
  EXPECT_FALSE(current_connection(app.state()));
  EXPECT_TRUE(app.keyring->entries().empty());
  EXPECT_FALSE(app.state().save_scheduled.load());
  EXPECT_TRUE(app.writer->writes().empty());
  EXPECT_FALSE(std::filesystem::exists(app.cache_path()));
}

// Signing in from the server's root through a proxy that shows only this test's task list and the
// account's event calendar (other tests change the shared account meanwhile): the first
// synchronisation brings the list and its task, and leaves the event calendar out.
TEST_P(SignInEachServerTest, SigningInFromTheRootBringsTheListsAndTasks) {
  OtherClient other(server);
  const std::string home_path = url_path(server.calendar_home_url);
  // The process id keeps this list apart from other runs that share the account.
  const std::string list = home_path + "sign-in-" + std::to_string(::getpid()) + "/";
  // Clears a list left over from an interrupted run, so the creation can answer 201.
  other.remove(list);
  const auto made = other.make_calendar(list, "Errands");
  ASSERT_EQ(made.status, 201) << made.body << made.error;
  const auto put = other.put(list + "first.ics", vtodo_text("sign-in-first", "Buy stamps"));
  // A new object may be answered with 201 or 204.
  ASSERT_TRUE(put.status == 201 || put.status == 204) << put.status << put.body;

  {
    // Only this list and the event calendar pass through, so the first synchronisation sees
    // exactly one task list even while other tests change the account.
    DavProxy proxy(other.root(), home_path, {list, url_path(server.events_url)});
    TestApp app;
    const auto answer = connect(app.app, app.state(), ConnectArgs{proxy.url("/"), server.user, server.password, false});
    ASSERT_TRUE(answer.ok()) << error_text(answer);
    const auto json = nlohmann::ordered_json::parse(*answer);
    EXPECT_TRUE(json["error"].is_null()) << json["error"];
    // URLs in the answer point at the proxy, not at the server behind it.
    EXPECT_EQ(json["changes"]["account"]["homeUrl"], proxy.url(home_path));

    {
      const auto store = app.state().store.lock();
      ASSERT_TRUE(store->account.has_value());
      EXPECT_EQ(store->account->server_url, proxy.url("/"));
      EXPECT_EQ(store->account->username, server.user);
      EXPECT_EQ(store->account->principal_url, proxy.url(url_path(server.principal_url)));
      // Exactly one list means the event calendar was left out.
      ASSERT_EQ(store->lists.size(), 1u);
      EXPECT_EQ(store->lists[0].name, "Errands");
      ASSERT_EQ(store->tasks.size(), 1u);
      EXPECT_EQ(store->tasks.begin()->second.summary, "Buy stamps");
      EXPECT_EQ(store->tasks.begin()->second.list_id, store->lists[0].id);
      EXPECT_TRUE(store->last_sync.has_value());
    }
    const auto entries = app.keyring->entries();
    ASSERT_EQ(entries.size(), 1u);
    // The keyring entry is keyed by the user and the home URL as reached through the proxy.
    EXPECT_EQ(entries.begin()->first.second, tasks_core::account_text(server.user, proxy.url(home_path)));
    EXPECT_EQ(entries.begin()->second, server.password);
    EXPECT_TRUE(current_connection(app.state()));
    EXPECT_EQ(current_sync_status(app.state()).state, SyncState::Idle);
  }
  // Runs after the block, once the proxy and app are gone.
  other.remove(list);
}

// The parameter itself names each instance, for example Servers/SignInEachServerTest.X/baikal.
INSTANTIATE_TEST_SUITE_P(Servers, SignInEachServerTest, ::testing::Values("baikal", "radicale"),
                         [](const auto& info) { return info.param; });
