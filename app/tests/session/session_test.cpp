/*
 * Tests the session layer: storing a password in the keyring, building a connection from the saved
 * account, restoring the session at start-up, and signing out. Each test builds a TestApp with an
 * in-memory keyring and a recording event sink. It then checks the installed connection, the sync
 * status, and the "sync-status" and "changes" events. KeyringGate parks a keyring call inside its
 * hook. This lets a test sign out or switch accounts while restore_session is blocked in a read,
 * so each race runs in a fixed order.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "app_fixture.hpp"
#include "credentials/password_entry.hpp"
#include "session/connection.hpp"
#include "session/forget_credentials.hpp"
#include "session/session.hpp"
#include "store/server_ops.hpp"
#include "temp_folder.hpp"

using namespace quorvel;
using namespace quorvel::test;
using tasks_core::Account;
using tasks_core::CoreError;
using tasks_core::EntryState;
using tasks_core::MemoryCredentialStore;
using Operation = tasks_core::MemoryCredentialStore::Operation;

namespace {

// The calendar home every account uses unless a test passes another. Keyring entries live under
// service "Quorvel" with the account text "alice@" followed by this home.
constexpr const char* kHome = "https://dav.example/dav.php/calendars/alice/";

// server_url is a bare host here. Of these fields, only home_url is parsed by the session code
// under test, which is why the "home does not parse" case changes just that field.
Account account_of(const std::string& username, const std::string& home = kHome) {
  Account account;
  account.server_url = "dav.example";
  account.username = username;
  account.principal_url = "https://dav.example/dav.php/principals/" + username + "/";
  account.home_url = home;
  return account;
}

// dirty is cleared after set_account, so each test starts from a store with nothing marked for
// saving.
tasks_core::Store store_with(const std::optional<Account>& account) {
  tasks_core::Store store;
  if (account) tasks_core::set_account(store, *account);
  store.dirty = false;
  return store;
}

// A connection as sign-in installs it.
std::shared_ptr<const Connection> connection_for(const std::string& username, const std::string& password,
                                                 const std::string& home = kHome) {
  // The parsed URL and the built client are dereferenced without checks, so callers must pass a
  // home that parses and credentials the client accepts.
  auto url = tasks_core::Url::parse(home);
  auto client = tasks_core::build_http_client(*url, tasks_core::Credentials{username, password}, false);
  return std::make_shared<const Connection>(Connection{std::move(*client), *url});
}

// Keeps the order of emission, so a single restore that fails yields exactly {"auth-required"}.
std::vector<std::string> status_states(const RecordingEventSink& events) {
  std::vector<std::string> out;
  for (const auto& e : events.named("sync-status")) out.push_back(e.payload["state"].get<std::string>());
  return out;
}

// Holds keyring calls of one kind "inside the keyring" until released.
class KeyringGate {
 public:
  // The hook runs on whichever thread makes the keyring call. A call of the held kind records that
  // it entered, wakes wait_entered, then sleeps until release(). Calls of any other kind pass
  // through untouched.
  KeyringGate(MemoryCredentialStore& keyring, Operation held) {
    keyring.set_hook([this, held](Operation op, const std::string&) {
      if (op != held) return;
      std::unique_lock lock(mutex_);
      entered_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
    });
  }
  // Gives up after 10 s and returns false, so a test fails instead of hanging when the loader
  // never reaches the keyring.
  bool wait_entered() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [this] { return entered_; });
  }
  // released_ is set under the mutex before notifying, so the hook's wait predicate cannot miss
  // it. It never resets, so later held calls pass straight through.
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  // Both flags only ever go from false to true.
  bool entered_ = false;
  bool released_ = false;
};

}  // namespace

// The password is stored exactly as given, spaces included, under the account text built from
// username and home.
TEST(SessionTest, StorePasswordRunsOnTheBlockingPool) {
  TestApp t;
  ASSERT_TRUE(store_password(t.app, "alice", kHome, " pw ").ok());
  EXPECT_EQ(t.keyring->entries().at({"Quorvel", "alice@" + std::string(kHome)}), " pw ");

  // A 600-character username makes an account text longer than the keyring accepts, so the write
  // is refused. Only the prefix of the message is fixed.
  const std::string long_name(600, 'a');
  auto refused = store_password(t.app, long_name, kHome, "pw");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text.rfind("Could not store the password: ", 0), 0u) << refused.error().text;

  // An injected write failure surfaces as the fixed prefix followed by the keyring's own message.
  t.keyring->set_failure(Operation::Write, CoreError::internal("the keyring is locked"));
  refused = store_password(t.app, "alice", kHome, "pw");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(core_error_message(refused.error()), "Could not store the password: the keyring is locked");
}

TEST(SessionTest, ClientFromAccountOutcomes) {
  // Each row sets the store's account, the keyring entry, an optional injected read failure, the
  // expected status, and whether a connection gets installed.
  struct Case {
    const char* name;
    std::optional<Account> account;
    std::optional<std::string> password;  // stored under the account's text
    std::optional<CoreError> read_failure;
    SyncState state;
    std::optional<std::string> message;
    bool installs;
  };
  // "not a url" fails to parse as the home. Even with a password present, the outcome is
  // AuthRequired with no connection.
  Account unparsable = account_of("alice", "not a url");
  const Case cases[] = {
      {"no account", std::nullopt, std::nullopt, std::nullopt, SyncState::SignedOut, std::nullopt, false},
      {"no password", account_of("alice"), std::nullopt, std::nullopt, SyncState::AuthRequired, "Please sign in again",
       false},
      {"keyring unusable", account_of("alice"), "pw", CoreError::internal("no keyring"), SyncState::AuthRequired,
       "Please sign in again", false},
      {"home does not parse", unparsable, "pw", std::nullopt, SyncState::AuthRequired, "Please sign in again", false},
      {"password found", account_of("alice"), " pw ", std::nullopt, SyncState::Idle, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t(store_with(c.account));
    // The password is filed under the account's own home text, so for the unparsable case the key
    // is "alice@not a url".
    if (c.password) t.keyring->set_entry("Quorvel", "alice@" + c.account->home_url, *c.password);
    if (c.read_failure) t.keyring->set_failure(Operation::Read, *c.read_failure);

    const ClientOutcome outcome = client_from_account(t.app);
    EXPECT_EQ(outcome.status.state, c.state);
    EXPECT_EQ(outcome.status.message, c.message);
    EXPECT_FALSE(outcome.superseded);
    const auto held = current_connection(t.state());
    ASSERT_EQ(held != nullptr, c.installs);
    if (held) {
      EXPECT_EQ(held->home.href(), kHome);
      EXPECT_EQ(held->client->credentials.username, "alice");
      EXPECT_EQ(held->client->credentials.password, " pw ");
      EXPECT_EQ(held->client->base.href(), kHome);
    }
    // client_from_account only returns the status. Publishing it is left to the caller, as
    // restore_session does below.
    EXPECT_TRUE(t.events->events().empty()) << "client_from_account sets no status itself";
  }
}

// A connection already installed by a sign-in wins. The keyring's "old" password is not used to
// replace it.
TEST(SessionTest, ClientFromAccountKeepsAHeldConnection) {
  TestApp t(store_with(account_of("alice")));
  t.keyring->set_entry("Quorvel", "alice@" + std::string(kHome), "old");
  const auto signed_in = connection_for("alice", "new");
  store_client(t.state(), signed_in);
  const ClientOutcome outcome = client_from_account(t.app);
  EXPECT_EQ(outcome.status.state, SyncState::Idle);
  EXPECT_EQ(current_connection(t.state()), signed_in);
}

TEST(SessionTest, RestoreSessionAtStart) {
  {
    SCOPED_TRACE("entry deleted from the keyring");
    TestApp t(store_with(account_of("alice")));
    // credentials_ready starts unset, and restore sets it on every path below, including the
    // failing one.
    ASSERT_FALSE(t.state().credentials_ready.is_set());
    restore_session(t.app);
    EXPECT_TRUE(t.state().credentials_ready.is_set());
    EXPECT_EQ(current_connection(t.state()), nullptr);
    const auto status = current_sync_status(t.state());
    EXPECT_EQ(status.state, SyncState::AuthRequired);
    EXPECT_EQ(status.message, "Please sign in again");
    EXPECT_EQ(status_states(*t.events), std::vector<std::string>{"auth-required"});
  }
  {
    SCOPED_TRACE("password found");
    TestApp t(store_with(account_of("alice")));
    t.keyring->set_entry("Quorvel", "alice@" + std::string(kHome), "pw");
    // start_restore_session only starts the work, so the test waits on credentials_ready, bounded
    // at 10 s, rather than on the call's return.
    ASSERT_TRUE(start_restore_session(t.app).ok());
    ASSERT_TRUE(t.state().credentials_ready.wait_for(10s));
    ASSERT_NE(current_connection(t.state()), nullptr);
    EXPECT_EQ(current_sync_status(t.state()).state, SyncState::Idle);
    EXPECT_TRUE(t.events->named("sync-status").empty()) << "the start already set idle";
  }
  {
    SCOPED_TRACE("a sign-in came first");
    TestApp t(store_with(account_of("alice")));
    t.keyring->set_entry("Quorvel", "alice@" + std::string(kHome), "pw");
    const auto signed_in = connection_for("alice", "pw2");
    store_client(t.state(), signed_in);
    // With a connection already installed, restore keeps it, publishes no status, and still marks
    // the credentials as ready.
    restore_session(t.app);
    EXPECT_EQ(current_connection(t.state()), signed_in);
    EXPECT_TRUE(t.events->named("sync-status").empty());
    EXPECT_TRUE(t.state().credentials_ready.is_set());
  }
}

// A sign-out, or a sign-in as someone else, while the start-up load waits in the keyring wins: the
// load installs nothing and leaves the status alone, whether or not its read still found the
// password.
TEST(SessionTest, SlowKeyringReadNeverRevivesAnOldAccount) {
  enum class Meanwhile { SignOut, SignOutAfterTheRead, OtherUser, OtherHome };
  const std::pair<Meanwhile, const char*> cases[] = {
      {Meanwhile::SignOut, "sign-out"},
      // The read had found the password before the sign-out deleted it: only the check at the
      // install stops the load.
      {Meanwhile::SignOutAfterTheRead, "sign-out after the read"},
      {Meanwhile::OtherUser, "sign-in as another user"},
      {Meanwhile::OtherHome, "sign-in to another calendar home"},
  };
  for (const auto& [meanwhile, name] : cases) {
    SCOPED_TRACE(name);
    TestApp t(store_with(account_of("alice")));
    const std::string account = "alice@" + std::string(kHome);
    t.keyring->set_entry("Quorvel", account, "pw");
    // Read calls block inside the keyring, so restore_session running on loader stops mid-read.
    KeyringGate gate(*t.keyring, Operation::Read);
    std::thread loader([&] { restore_session(t.app); });
    // The account is changed only once the loader is known to be inside the read.
    ASSERT_TRUE(gate.wait_entered());

    const bool signed_out = meanwhile == Meanwhile::SignOut || meanwhile == Meanwhile::SignOutAfterTheRead;
    if (signed_out) {
      const auto answer = nlohmann::json::parse(sign_out(t.app, t.state()));
      EXPECT_TRUE(answer["account"].is_null());
      ASSERT_EQ(t.keyring->entries().count({"Quorvel", account}), 0u);
      // The entry is put back, so the released read finds a password. Sign-out has already cleared
      // the store's account, so only the check at install can refuse it.
      if (meanwhile == Meanwhile::SignOutAfterTheRead) t.keyring->set_entry("Quorvel", account, "pw");
    } else {
      const Account other = meanwhile == Meanwhile::OtherUser
                                ? account_of("bob")
                                : account_of("alice", "https://dav.example/dav.php/calendars/alice2/");
      // The store switches to another account while the read is held.
      t.edit([&](tasks_core::Store& store) { tasks_core::set_account(store, other); });
    }
    // Release before join, so every check below sees the loader's final effect.
    gate.release();
    loader.join();

    EXPECT_EQ(current_connection(t.state()), nullptr);
    EXPECT_TRUE(t.state().credentials_ready.is_set());
    if (signed_out) {
      EXPECT_EQ(status_states(*t.events), std::vector<std::string>{"signed-out"});
      EXPECT_EQ(current_sync_status(t.state()).state, SyncState::SignedOut);
    } else {
      // After a switch to another identity, the abandoned load publishes no status at all.
      EXPECT_TRUE(t.events->named("sync-status").empty());
    }
  }
}

TEST(SessionTest, SignOutEmptiesEverything) {
  Account alice = account_of("alice");
  tasks_core::Store store = store_with(alice);
  put_entry(store, "/dav.php/calendars/alice/work/a.ics", EntryState::Modified);
  store.last_sync = "2024-05-01T10:00:00Z";
  TestApp t(std::move(store));
  const std::string account = "alice@" + std::string(kHome);
  t.keyring->set_entry("Quorvel", account, "pw");
  t.keyring->set_entry("Quorvel", "bob@" + std::string(kHome), "pw2");
  // The file holds alice's entry and one unrelated key. Sign-out must drop only alice's entry and
  // leave the rest exactly as shown at the check below.
  tasks_core::write_file_text(t.folder / "credentials.json", "{\"" + account + "\":\"pw\",\"k@h\":\"v\"}");
  store_client(t.state(), connection_for("alice", "pw"));

  const auto answer = nlohmann::json::parse(sign_out(t.app, t.state()));
  EXPECT_TRUE(answer["account"].is_null());
  EXPECT_TRUE(answer["tasks"].empty());
  EXPECT_EQ(current_connection(t.state()), nullptr);
  EXPECT_EQ(t.keyring->entries().count({"Quorvel", account}), 0u);
  // bob's entry under the same service survives, because only the signed-out account's text is
  // removed.
  EXPECT_EQ(t.keyring->entries().count({"Quorvel", "bob@" + std::string(kHome)}), 1u);
  EXPECT_EQ(tasks_core::read_file_text(t.folder / "credentials.json"), R"({"k@h":"v"})");
  const auto status = current_sync_status(t.state());
  EXPECT_EQ(status.state, SyncState::SignedOut);
  // last_sync is cleared, and pending drops to 0 because the modified entry is gone with the
  // store.
  EXPECT_EQ(status.last_sync, std::nullopt);
  EXPECT_EQ(status.pending, 0u);
  EXPECT_EQ(status_states(*t.events).back(), "signed-out");
  // Every window is told before the answer, as far as the answer's revision.
  const auto told = t.events->named("changes");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].payload["to"], answer["to"]);
  EXPECT_TRUE(told[0].payload["account"].is_null());
  // The cache write happens off this thread, so the test waits for it instead of reading at once.
  ASSERT_TRUE(t.writer->wait_for_writes(1)) << "the emptied store reaches the cache file";
  const auto written = nlohmann::json::parse(t.writer->writes().back().bytes);
  EXPECT_TRUE(written["account"].is_null());
  EXPECT_TRUE(written["entries"].empty());
}

TEST(SessionTest, SignOutWithoutAnAccount) {
  TestApp t;
  const auto answer = nlohmann::json::parse(sign_out(t.app, t.state()));
  EXPECT_TRUE(answer["account"].is_null());
  // With no account, there is nothing to remove from the keyring, yet the signed-out status is
  // still published.
  EXPECT_EQ(t.keyring->calls(Operation::Remove), 0);
  EXPECT_EQ(status_states(*t.events), std::vector<std::string>{"signed-out"});
}
