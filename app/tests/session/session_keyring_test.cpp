// The session against a real Secret Service: the private D-Bus session with a throw-away, unlocked
// gnome-keyring that scripts/with-test-session.sh provides (QUORVEL_TEST_SESSION=1). Outside it the
// test is skipped, so the user's own keyring is never touched; with CI set it fails instead.
//
// The restart is a real one: the test runs its own executable again as a second program over the
// same data folder, which must rebuild the session from the cache file and the keyring alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/clock.hpp"
#include "credentials/password_entry.hpp"
#include "credentials/secret_service_store.hpp"
#include "event_sink.hpp"
#include "runtime.hpp"
#include "session/connection.hpp"
#include "session/session.hpp"
#include "state.hpp"
#include "store/cache_file.hpp"
#include "store/data_file.hpp"
#include "store/server_ops.hpp"
#include "sync/cache_save.hpp"
#include "temp_folder.hpp"

extern char** environ;

using namespace quorvel;
using tasks_core::CoreError;

namespace {

// Set for the second program only: the data folder it starts from, and what it must find.
constexpr const char* kChildDataDir = "QUORVEL_RESTART_DATA_DIR";
constexpr const char* kChildUser = "QUORVEL_RESTART_USER";
constexpr const char* kChildHome = "QUORVEL_RESTART_HOME";
constexpr const char* kChildPassword = "QUORVEL_RESTART_PASSWORD";

constexpr const char* kThisTest = "SessionKeyringTest.StoreRestartInANewProcessAndSignOut";

bool flag_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0 && std::strcmp(value, "false") != 0;
}

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// One program run over a data folder: the state loaded from it as the start-up does, the real keyring.
struct ProgramRun {
  explicit ProgramRun(const std::filesystem::path& data_dir)
      : events(std::make_shared<RecordingEventSink>()),
        app(load_app_state(data_dir, SteadyClock::now()), runtime, events, tasks_core::make_system_credential_store()) {
  }
  ~ProgramRun() { runtime.shutdown(); }

  std::shared_ptr<const Connection> connection() { return current_connection(app.state()); }

  Runtime runtime{2, 2};
  std::shared_ptr<RecordingEventSink> events;
  App app;
};

struct ChildResult {
  int exit_code = -1;
  std::string output;  // standard output and standard error
};

// Runs this test executable again, limited to `filter`, with `extra_env` added to the environment.
ChildResult run_this_program(const std::string& filter, const std::vector<std::string>& extra_env) {
  std::vector<std::string> env_texts(extra_env);
  for (char** e = environ; *e != nullptr; ++e) env_texts.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env_texts) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = "/proc/self/exe";
  std::string filter_arg = "--gtest_filter=" + filter;
  char* argv[] = {program.data(), filter_arg.data(), nullptr};

  ChildResult result;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    result.output = std::string("could not start the second program: ") + std::strerror(spawned);
    return result;
  }
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The second program: a start over the data folder the first one left, then a sign-out.
void run_restarted_program() {
  const std::string user = env_text(kChildUser);
  ProgramRun run(env_text(kChildDataDir));
  {
    auto store = run.app.state().store.lock();
    ASSERT_TRUE(store->account.has_value()) << "the account comes from the cache file";
    EXPECT_EQ(store->account->username, user);
  }
  EXPECT_EQ(current_sync_status(run.app.state()).state, SyncState::Idle);
  ASSERT_FALSE(run.app.state().credentials_ready.is_set());
  ASSERT_EQ(run.connection(), nullptr);

  ASSERT_TRUE(start_restore_session(run.app).ok());
  ASSERT_TRUE(run.app.state().credentials_ready.wait_for(std::chrono::seconds(30)));
  const auto connection = run.connection();
  ASSERT_NE(connection, nullptr) << "status: " << sync_state_name(current_sync_status(run.app.state()).state);
  EXPECT_EQ(connection->client->credentials.username, user);
  EXPECT_EQ(connection->client->credentials.password, env_text(kChildPassword));
  EXPECT_EQ(connection->home.href(), env_text(kChildHome));
  EXPECT_EQ(current_sync_status(run.app.state()).state, SyncState::Idle);
  EXPECT_TRUE(run.events->named("sync-status").empty()) << "the start already set idle";

  const auto answer = nlohmann::json::parse(sign_out(run.app, run.app.state()));
  EXPECT_TRUE(answer["account"].is_null());
  EXPECT_EQ(run.connection(), nullptr);
  // The save that sign-out scheduled may still be waiting for its delay; this one writes the
  // emptied store now (or finds it already written) before the program ends.
  save_task(run.app);
}

}  // namespace

TEST(SessionKeyringTest, StoreRestartInANewProcessAndSignOut) {
  if (std::getenv(kChildDataDir) != nullptr) return run_restarted_program();
  if (!flag_set("QUORVEL_TEST_SESSION")) {
    const char* why = "no private test keyring: run the tests through scripts/with-test-session.sh";
    if (flag_set("CI")) FAIL() << why;
    GTEST_SKIP() << why;
  }
  tasks_core::TempFolder data;
  const std::string user = "alice-" + tasks_core::uuid_v4(false);
  const std::string home = "https://dav.example/dav.php/calendars/" + user + "/";
  const std::string account_key = tasks_core::account_text(user, home);
  const std::string password = " second pw \xC3\xA9";
  auto keyring = tasks_core::make_system_credential_store();
  const auto cache_path = data / tasks_core::kCacheFileName;
  const auto credentials_path = data / "credentials.json";

  {
    // Sign-in's part: the password stored (then replaced), the account set and saved to the cache file.
    ProgramRun run(data.path());
    ASSERT_TRUE(store_password(run.app, user, home, "first pw").ok());
    ASSERT_EQ(keyring->read(tasks_core::kCredentialService, account_key).value_or(""), "first pw");
    ASSERT_TRUE(store_password(run.app, user, home, password).ok()) << "replacing the secret";
    ASSERT_EQ(keyring->read(tasks_core::kCredentialService, account_key).value_or(""), password);

    auto store = run.app.state().store.lock();
    tasks_core::set_account(*store, tasks_core::Account{"dav.example", user, "", home, false});
    ASSERT_TRUE(tasks_core::save_cache(*store).ok());
  }
  const std::string cached = tasks_core::read_file_text(cache_path);
  EXPECT_NE(cached.find(user), std::string::npos);
  EXPECT_EQ(cached.find("pw"), std::string::npos) << "the password never reaches the cache file";
  // A password file an older version left for this account.
  tasks_core::write_file_text(credentials_path, "{\"" + account_key + "\":\"legacy pw\"}");

  // A restart in a new process, which signs out in the end.
  const ChildResult child = run_this_program(
      kThisTest, {std::string(kChildDataDir) + "=" + data.path().string(), std::string(kChildUser) + "=" + user,
                  std::string(kChildHome) + "=" + home, std::string(kChildPassword) + "=" + password});
  EXPECT_EQ(child.exit_code, 0) << child.output;
  EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;

  // What the sign-out left, read back from outside: no password in the keyring or the data folder,
  // an empty store on disk.
  auto gone = keyring->read(tasks_core::kCredentialService, account_key);
  ASSERT_FALSE(gone.ok()) << "the password is still in the keyring";
  EXPECT_TRUE(gone.error().is(CoreError::Kind::NotFound)) << gone.error();
  EXPECT_FALSE(std::filesystem::exists(credentials_path));
  const std::string emptied = tasks_core::read_file_text(cache_path);
  const auto written = nlohmann::json::parse(emptied);
  EXPECT_TRUE(written["account"].is_null()) << emptied;
  EXPECT_TRUE(written["entries"].empty()) << emptied;
  EXPECT_EQ(emptied.find(user), std::string::npos) << emptied;
  {
    // The next start is signed out and waits for no password.
    ProgramRun run(data.path());
    EXPECT_FALSE(run.app.state().store.lock()->account.has_value());
    EXPECT_TRUE(run.app.state().credentials_ready.is_set());
    EXPECT_EQ(current_sync_status(run.app.state()).state, SyncState::SignedOut);
  }
  (void)keyring->remove(tasks_core::kCredentialService, account_key);
}
