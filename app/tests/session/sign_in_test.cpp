/*
 * Tests the two steps of sign-in against a local fake CalDAV site. plan_sign_in checks what was
 * typed, discovers the principal and calendar home, and returns a plan holding the account, home,
 * exact password and HTTP client. commit_sign_in then stores the password, sets the account, and
 * installs the connection. The tests cover input refused before any request, and how the typed
 * address is kept while its embedded password never travels. They also cover a home on another
 * origin, local data kept or dropped by identity, and a failing keyring leaving everything
 * unchanged. The last two cover the order of discovery probes and a memory bound against huge
 * answers.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "credentials/password_entry.hpp"
#include "dav/requests.hpp"
#include "fake_caldav_site.hpp"
#include "peak_memory.hpp"
#include "result_checks.hpp"
#include "session/connection.hpp"
#include "session/sign_in.hpp"
#include "state.hpp"

using namespace quorvel;
using namespace quorvel::test;
using namespace tasks_core::test;
using tasks_core::CoreError;
using tasks_core::MemoryCredentialStore;

namespace {

// A site that names /principals/alice/ everywhere a principal is asked for, with the calendar
// home /calendars/alice/ (or `home`, which may lie elsewhere).
void serve_alice(FakeCalDavSite& site, const std::string& home = "/calendars/alice/") {
  // Only these two paths answer. The root path answers with the principal, and the principal
  // answers with the home. Any other path goes unanswered, which shapes the probe lists checked
  // below.
  site.set("/dav.php/", principal_reply("/principals/alice/"));
  site.set("/principals/alice/", home_reply("/principals/alice/", home));
}

ConnectArgs args_for(std::string server_url, std::string username = "alice", std::string password = "secret") {
  return ConnectArgs{std::move(server_url), std::move(username), std::move(password), false};
}

// Prints "<succeeded>" for a success, which never starts with any expected error prefix, so an
// unexpected success fails readably.
std::string error_text(const tasks_core::Status& status) {
  return status.ok() ? "<succeeded>" : tasks_core::core_error_message(status.error());
}

template <class T>
std::string error_text(const tasks_core::Result<T>& result) {
  return result.ok() ? "<succeeded>" : tasks_core::core_error_message(result.error());
}

// The server is old.example, never the fake site, so a commit always visibly changes server_url.
tasks_core::Account account_of(const std::string& username, const std::string& home_url) {
  tasks_core::Account account;
  account.server_url = "https://old.example/";
  account.username = username;
  account.principal_url = "https://old.example/principals/" + username + "/";
  account.home_url = home_url;
  return account;
}

// A store signed in as `account`, with one list and one task.
tasks_core::Store store_of(const tasks_core::Account& account) {
  tasks_core::Store store;
  store.account = account;
  tasks_core::TaskList list;
  list.id = "/calendars/" + account.username + "/work/";
  list.name = "Work";
  store.lists.push_back(list);
  put_entry(store, list.id + "a.ics", tasks_core::EntryState::Synced);
  return store;
}

}  // namespace

TEST(SignInTest, WhatTheUserTypedIsCheckedBeforeAnyRequest) {
  FakeCalDavSite site;
  serve_alice(site);
  struct Case {
    ConnectArgs args;
    const char* expected;
  };
  const Case cases[] = {
      {args_for("", "  "), "Enter your username"},  // the user name comes first
      {args_for(site.url("/"), "\t"), "Enter your username"},
      {args_for("  \t "), "Enter the address of your Baikal server"},
      {args_for("ftp://127.0.0.1/"), "The server address must start with http:// or https://"},
      {args_for("http://bob:pw@"), "Invalid server address: "},
  };
  for (const auto& c : cases) {
    const auto text = error_text(plan_sign_in(c.args));
    // rfind(prefix, 0) == 0 is a starts-with test.
    EXPECT_EQ(text.rfind(c.expected, 0), 0u) << c.args.server_url << " gave " << text;
  }
  // None of the refused inputs reached the site.
  EXPECT_TRUE(site.paths().empty());
}

TEST(SignInTest, ThePlanKeepsTheTypedAddressTheTrimmedUserAndTheExactPassword) {
  FakeCalDavSite site;
  serve_alice(site);
  // Typed with spaces, an upper-case scheme, a query and the user's password in the address.
  const std::string origin = site.origin();  // http://127.0.0.1:PORT
  const std::string typed = "  HTTP://alice:hunter2@" + origin.substr(7) + "/dav.php?x=1  ";
  auto plan = plan_sign_in(ConnectArgs{typed, " alice ", " pw ", false});
  ASSERT_TRUE(plan.ok()) << error_text(plan);

  // The kept address is trimmed and loses its user info, but keeps the upper-case scheme and the
  // query.
  EXPECT_EQ(plan->account.server_url, "HTTP://" + origin.substr(7) + "/dav.php?x=1");
  EXPECT_EQ(plan->account.username, "alice");
  EXPECT_EQ(plan->account.principal_url, site.url("/principals/alice/"));
  EXPECT_EQ(plan->account.home_url, site.url("/calendars/alice/"));
  EXPECT_FALSE(plan->account.accept_invalid_certs);
  EXPECT_EQ(plan->home.href(), plan->account.home_url);
  // The username is trimmed, while the password keeps its spaces in both the plan and the client.
  EXPECT_EQ(plan->password, " pw ");
  EXPECT_EQ(plan->client->credentials.username, "alice");
  EXPECT_EQ(plan->client->credentials.password, " pw ");
  // Discovery asked exactly the two served paths, in this order.
  EXPECT_EQ(site.paths(), (std::vector<std::string>{"/dav.php/", "/principals/alice/"}));
  // The password typed into the address appears in no request target or header value.
  for (const auto& request : site.server().requests()) {
    EXPECT_EQ(request.target.find("hunter2"), std::string::npos);
    for (const auto& [name, value] : request.headers) EXPECT_EQ(value.find("hunter2"), std::string::npos) << name;
  }
}

TEST(SignInTest, ACalendarHomeOnAnotherOriginIsRefusedAndNamed) {
  FakeCalDavSite discovery_site;
  FakeCalDavSite home_site;
  // The discovery site names a home on the second site, which listens on another port and so is
  // another origin.
  serve_alice(discovery_site, home_site.url("/calendars/alice/"));
  // The home's server asks for Basic credentials, which would travel in clear: it gets none.
  home_site.set("/calendars/alice/", ScriptedReply::answer(401, {{"WWW-Authenticate", "Basic realm=\"x\""}}));

  auto plan = plan_sign_in(args_for(discovery_site.url("/dav.php")));
  ASSERT_FALSE(plan.ok());
  EXPECT_EQ(tasks_core::core_error_message(plan.error()),
            "Unexpected server response: The server sent the sign-in to another address, " +
                home_site.url("/calendars/alice/") + ". The password is sent only to " + discovery_site.origin() +
                ", the address signed in to; if that other address is your server, sign in with it.");
  // The home site received no request at all, so no credentials reached it.
  EXPECT_TRUE(home_site.server().requests().empty());
}

TEST(SignInTest, CommittingKeepsThePasswordStoresTheAccountAndInstallsTheConnection) {
  FakeCalDavSite site;
  serve_alice(site);
  TestApp app;
  auto plan = plan_sign_in(ConnectArgs{site.url("/dav.php/"), " alice ", " pw ", false});
  ASSERT_TRUE(plan.ok()) << error_text(plan);
  // Copied before the plan is moved into commit_sign_in, so the checks can compare against them
  // afterwards.
  const auto client = plan->client;
  const auto account = plan->account;

  ASSERT_TRUE(commit_sign_in(app.app, std::move(plan).value()).ok());

  const auto entries = app.keyring->entries();
  ASSERT_EQ(entries.size(), 1u);
  // The key is "alice@" plus the discovered home, and the value is the untrimmed password.
  EXPECT_EQ(entries.begin()->first.second, "alice@" + site.url("/calendars/alice/"));
  EXPECT_EQ(entries.begin()->second, " pw ");
  EXPECT_EQ(app.state().store.lock()->account, account);
  const auto connection = current_connection(app.state());
  ASSERT_TRUE(connection);
  // The installed connection holds the very client the plan built, by pointer.
  EXPECT_EQ(connection->client, client);
  EXPECT_EQ(connection->home.href(), account.home_url);
  EXPECT_TRUE(app.state().credentials_ready.is_set());
}

TEST(SignInTest, SigningInAgainKeepsOrReplacesTheLocalDataByIdentity) {
  FakeCalDavSite site;
  serve_alice(site);
  const std::string home = site.url("/calendars/alice/");
  struct Case {
    const char* name;
    tasks_core::Account before;
    bool kept;
  };
  const Case cases[] = {
      {"the same user and home", account_of("alice", home), true},
      {"another user", account_of("bob", home), false},
      {"another calendar home", account_of("alice", home + "other/"), false},
  };
  for (const auto& c : cases) {
    TestApp app(store_of(c.before));
    // The old password sits under the previous account's text. For the same user and home, that
    // text equals the new one.
    const std::string old_entry = tasks_core::account_text(c.before.username, c.before.home_url);
    app.keyring->set_entry(std::string(tasks_core::kCredentialService), old_entry, "old password");
    auto plan = plan_sign_in(args_for(site.url("/")));
    ASSERT_TRUE(plan.ok()) << error_text(plan);
    ASSERT_TRUE(commit_sign_in(app.app, std::move(plan).value()).ok()) << c.name;

    const auto store = app.state().store.lock();
    EXPECT_EQ(store->account->server_url, site.url("/")) << c.name;
    // Only the same user and home keep the one list and one task. Any other identity empties both.
    EXPECT_EQ(store->entries.size(), c.kept ? 1u : 0u) << c.name;
    EXPECT_EQ(store->lists.size(), c.kept ? 1u : 0u) << c.name;
    const auto entries = app.keyring->entries();
    const std::map<MemoryCredentialStore::Key, std::string> expected{
        {{std::string(tasks_core::kCredentialService), "alice@" + home}, "secret"}};
    EXPECT_EQ(entries, expected) << c.name;
    // With an unchanged identity, the new password overwrites the old entry without a Remove.
    // Otherwise the old entry is removed by one Remove call.
    EXPECT_EQ(app.keyring->calls(MemoryCredentialStore::Operation::Remove), c.kept ? 0 : 1) << c.name;
  }
}

TEST(SignInTest, APasswordThatCannotBeKeptChangesNothing) {
  FakeCalDavSite site;
  serve_alice(site);
  struct Case {
    const char* name;
    std::string username;
    std::optional<CoreError> keyring_failure;
    std::string expected;  // a prefix of the error text
  };
  const Case cases[] = {
      {"a locked keyring", "alice", CoreError::internal("the keyring is locked"),
       "Could not store the password: the keyring is locked"},
      {"an account text longer than the keyring takes", std::string(600, 'a'), std::nullopt,
       "Could not store the password: "},
  };
  for (const auto& c : cases) {
    const auto before = account_of("bob", "https://old.example/calendars/bob/");
    TestApp app(store_of(before));
    // An empty Connection, compared below only by pointer.
    auto old_connection = std::make_shared<const Connection>();
    store_client(app.state(), old_connection);
    // For the long-name case no failure is injected, so the refusal comes only from the length of
    // the account text.
    app.keyring->set_failure(MemoryCredentialStore::Operation::Write, c.keyring_failure);

    auto plan = plan_sign_in(args_for(site.url("/"), c.username));
    ASSERT_TRUE(plan.ok()) << error_text(plan);
    const auto text = error_text(commit_sign_in(app.app, std::move(plan).value()));
    EXPECT_EQ(text.rfind(c.expected, 0), 0u) << c.name << " gave " << text;

    // The failed commit leaves the account, the data, the connection and credentials_ready as they
    // were, and touched no keyring entry.
    EXPECT_EQ(app.state().store.lock()->account, before) << c.name;
    EXPECT_EQ(app.state().store.lock()->entries.size(), 1u) << c.name;
    EXPECT_EQ(current_connection(app.state()), old_connection) << c.name;
    EXPECT_FALSE(app.state().credentials_ready.is_set()) << c.name;
    EXPECT_TRUE(app.keyring->entries().empty()) << c.name;
    EXPECT_EQ(app.keyring->calls(MemoryCredentialStore::Operation::Remove), 0) << c.name;
  }
}

TEST(SignInTest, AMistypedPathOnAServerWithoutCalDavAtItsRootFindsNoService) {
  // Baikal installed below /baikal/: only its own dav.php answers.
  FakeCalDavSite site;
  // Only the install below /baikal/ answers, with every path under its own dav.php.
  site.set("/baikal/dav.php/", principal_reply("/baikal/dav.php/principals/alice/"));
  site.set("/baikal/dav.php/principals/alice/",
           home_reply("/baikal/dav.php/principals/alice/", "/baikal/dav.php/calendars/alice/"));

  EXPECT_EQ(error_text(plan_sign_in(args_for(site.url("/baikla")))),
            "No CalDAV service was found at this address. Try the full URL of Baikal's dav.php, e.g. "
            "https://baikal.example.com/dav.php");
  // The probe order: the typed path, that path plus "dav.php/", the well-known address, the root
  // "/dav.php/", then "/baikal/html/dav.php/". None of these is served, so discovery gives up with
  // the hint.
  EXPECT_EQ(site.paths(), (std::vector<std::string>{"/baikla/", "/baikla/dav.php/", "/.well-known/caldav", "/dav.php/",
                                                    "/baikal/html/dav.php/"}));

  // Typing "/baikal" reaches the install through the typed path plus "dav.php/".
  auto plan = plan_sign_in(args_for(site.url("/baikal")));
  ASSERT_TRUE(plan.ok()) << error_text(plan);
  EXPECT_EQ(plan->account.home_url, site.url("/baikal/dav.php/calendars/alice/"));
}

TEST(SignInTest, AHostileAddressCannotMakeSignInHoldMuchMemory) {
  // 48 MiB answers of the costliest shape for the XML reader: empty elements in one property,
  // under a long default namespace. Asked at every candidate, or only for the calendar home.
  std::string hostile =
      "<multistatus xmlns=\"DAV:\"><response><href>/principals/alice/</href><propstat>"
      "<status>HTTP/1.1 200 OK</status><prop><current-user-principal><href>/principals/alice/</href>"
      "</current-user-principal><x xmlns=\"urn:" +
      std::string(60000, 'n') + "\">";
  while (hostile.size() < 48 * 1024 * 1024) hostile += "<a/>";
  // Closes the elements so the answer is well-formed XML. It is refused for its size alone, not
  // for bad syntax.
  hostile += "</x></prop></propstat></response></multistatus>";
  const ScriptedReply reply =
      ScriptedReply::answer(207, {{"Content-Type", "application/xml; charset=utf-8"}}, std::move(hostile));

  struct Case {
    const char* name;
    bool only_home;
  };
  for (const Case c : {Case{"every candidate", false}, Case{"the calendar home", true}}) {
    FakeCalDavSite site;
    // With only_home set, the root answers normally and discovery reaches the hostile principal
    // answer. Otherwise every candidate and the principal send it.
    if (c.only_home) {
      site.set("/dav.php/", principal_reply("/principals/alice/"));
    } else {
      for (const char* path : {"/", "/dav.php/", "/.well-known/caldav", "/baikal/html/dav.php/"}) site.set(path, reply);
    }
    site.set("/principals/alice/", reply);
    // The lambda runs under child_peak_memory. The peak counts only when the lambda returns true,
    // meaning sign-in failed with the size error.
    const auto peak = child_peak_memory([&] {
      auto plan = plan_sign_in(args_for(site.url("/")));
      // Refused with a text that names the cause, never "std::bad_alloc" nor a missing service.
      return !plan.ok() &&
             error_text(plan) == "Unexpected server response: the answer's body is larger than 4194304 bytes";
    });
    ASSERT_TRUE(peak.has_value()) << c.name << ": the sign-in did not fail as expected";
    // The answers are 48 MiB and refused past 4194304 bytes (4 MiB), so the peak must stay within
    // 64 MiB.
    EXPECT_LE(*peak, std::size_t{64} * 1024 * 1024) << c.name;
    std::cout << "  sign-in to a hostile address (" << c.name << "): peak " << *peak / (1024 * 1024) << " MiB\n";
  }
}
