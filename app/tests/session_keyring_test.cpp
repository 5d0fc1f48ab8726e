// The session against a real Secret Service: the private D-Bus session with a throw-away, unlocked
// gnome-keyring that scripts/with-test-session.sh provides (QUORVEL_TEST_SESSION=1). Outside it the
// test is skipped, so the user's own keyring is never touched; with CI set it fails instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "cache_save.hpp"
#include "clock.hpp"
#include "connection.hpp"
#include "credentials/password_entry.hpp"
#include "credentials/secret_service_store.hpp"
#include "event_sink.hpp"
#include "runtime.hpp"
#include "session.hpp"
#include "state.hpp"
#include "store/cache_file.hpp"
#include "store/server_ops.hpp"
#include "temp_folder.hpp"

using namespace quorvel;
using tasks_core::CoreError;

namespace {

bool flag_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0 && std::strcmp(value, "false") != 0;
}

// One program run over a data folder: the state loaded from it as the start-up does, the real keyring.
struct ProgramRun {
  explicit ProgramRun(const std::filesystem::path& data_dir)
      : events(std::make_shared<RecordingEventSink>()),
        app(load_app_state(data_dir, SteadyClock::now()), runtime, events, tasks_core::make_system_credential_store()) {}
  ~ProgramRun() { runtime.shutdown(); }

  std::shared_ptr<const Connection> connection() { return current_connection(app.state()); }

  Runtime runtime{2, 2};
  std::shared_ptr<RecordingEventSink> events;
  App app;
};

}  // namespace

TEST(SessionKeyringTest, StoreRestartAndSignOutAgainstTheRealKeyring) {
  if (!flag_set("QUORVEL_TEST_SESSION")) {
    const char* why = "no private test keyring: run the tests through scripts/with-test-session.sh";
    if (flag_set("CI")) FAIL() << why;
    GTEST_SKIP() << why;
  }
  tasks_core::TempFolder data;
  const std::string user = "alice-" + tasks_core::uuid_v4(false);
  const std::string home = "https://dav.example/dav.php/calendars/" + user + "/";
  const std::string account_key = tasks_core::account_text(user, home);
  auto keyring = tasks_core::make_system_credential_store();

  {
    // Sign-in's part: the password stored, the account set and saved to the cache file.
    ProgramRun run(data.path());
    ASSERT_TRUE(store_password(run.app, user, home, "first pw").ok());
    ASSERT_EQ(keyring->read(tasks_core::kCredentialService, account_key).value_or(""), "first pw");
    ASSERT_TRUE(store_password(run.app, user, home, " second pw ").ok()) << "replacing the secret";
    ASSERT_EQ(keyring->read(tasks_core::kCredentialService, account_key).value_or(""), " second pw ");

    auto store = run.app.state().store.lock();
    tasks_core::set_account(*store, tasks_core::Account{"dav.example", user, "", home, false});
    ASSERT_TRUE(tasks_core::save_cache(*store).ok());
  }
  {
    // A restart: the store comes from the cache file, the password from the keyring.
    ProgramRun run(data.path());
    ASSERT_FALSE(run.app.state().credentials_ready.is_set());
    ASSERT_TRUE(start_restore_session(run.app).ok());
    ASSERT_TRUE(run.app.state().credentials_ready.wait_for(std::chrono::seconds(30)));
    const auto connection = run.connection();
    ASSERT_NE(connection, nullptr) << "status: " << sync_state_name(current_sync_status(run.app.state()).state);
    EXPECT_EQ(connection->client->credentials.username, user);
    EXPECT_EQ(connection->client->credentials.password, " second pw ");
    EXPECT_EQ(connection->home.href(), home);
    EXPECT_EQ(current_sync_status(run.app.state()).state, SyncState::Idle);

    // Sign-out: no password left in the keyring, an empty store written to disk.
    (void)sign_out(run.app, run.app.state());
    EXPECT_EQ(run.connection(), nullptr);
    auto gone = keyring->read(tasks_core::kCredentialService, account_key);
    ASSERT_FALSE(gone.ok());
    EXPECT_TRUE(gone.error().is(CoreError::Kind::NotFound)) << gone.error();
    // The save that sign-out scheduled may still be waiting for its delay; this one writes the
    // emptied store now (or finds it already written).
    save_task(run.app);
  }
  {
    // The next start finds the emptied store on disk.
    ProgramRun run(data.path());
    auto store = run.app.state().store.lock();
    EXPECT_FALSE(store->account.has_value());
    EXPECT_TRUE(store->entries.empty());
    EXPECT_TRUE(run.app.state().credentials_ready.is_set());
  }
  (void)keyring->remove(tasks_core::kCredentialService, account_key);
}
