// Tests of the credential store against a real Secret Service. They need the private D-Bus session
// with a throw-away, unlocked gnome-keyring that scripts/with-test-session.sh provides (it exports
// QUORVEL_TEST_SESSION=1); outside it they are skipped, so the user's own keyring is never touched.
// With CI set they fail instead of skipping.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.hpp"
#include "credentials/password_entry.hpp"
#include "credentials/secret_service_store.hpp"
#include "result_checks.hpp"

using namespace tasks_core;

// The process environment, copied into the child's envp by run_process.
extern char** environ;

namespace {

// The default exit_code of -1 is what run_process returns when pipes or fork fail.
struct ProcessResult {
  int exit_code = -1;
  std::string out;  // standard output and standard error
};

// Runs a program with extra environment entries ("NAME=value", taking precedence), feeding `input`
// on its standard input.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input = "",
                          const std::vector<std::string>& extra_env = {}) {
  // Extra entries go first; inherited entries follow unless an extra entry names the same
  // variable.
  std::vector<std::string> env_texts = extra_env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool overridden = false;
    // Matching on "NAME=" keeps DISPLAY from overriding a variable such as DISPLAYX, which shares
    // the prefix.
    for (const auto& x : extra_env) overridden = overridden || x.compare(0, name.size() + 1, name + "=") == 0;
    if (!overridden) env_texts.push_back(entry);
  }
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env_texts) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  int in_pipe[2], out_pipe[2];
  // O_CLOEXEC keeps the pipe ends out of the exec'd program; dup2 onto 0, 1 and 2 clears that flag
  // on the copies the child uses.
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(out_pipe[1], 2);
    // execvpe searches PATH for argv[0] and uses the built environment.
    execvpe(args[0], args.data(), envp.data());
    // _exit skips the parent's atexit handlers and stdio flushes in the child when exec fails; 127
    // follows the shell's code for a command that cannot run.
    _exit(127);
  }
  // The parent must close its copy of the write end, or the read loop below never sees end of
  // file.
  close(in_pipe[0]);
  close(out_pipe[1]);
  ProcessResult result;
  if (pid < 0) {
    close(in_pipe[1]);
    close(out_pipe[0]);
    return result;
  }
  // Feeds all input, stopping on a write error.
  for (std::size_t done = 0; done < input.size();) {
    const ssize_t n = write(in_pipe[1], input.data() + done, input.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Closing stdin gives the child end of file, which secret-tool store needs to finish reading the
  // secret.
  close(in_pipe[1]);
  char buffer[4096];
  // Reads until end of file, retrying a read interrupted by a signal.
  for (ssize_t n; (n = read(out_pipe[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    result.out.append(buffer, static_cast<std::size_t>(n));
  }
  close(out_pipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal maps to 128 + signal number, as shells report it.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

bool running_in_ci() {
  const char* ci = std::getenv("CI");
  // CI counts as set unless it is empty, "0" or "false".
  return ci != nullptr && *ci != '\0' && std::strcmp(ci, "0") != 0 && std::strcmp(ci, "false") != 0;
}

bool in_test_session() {
  const char* marker = std::getenv("QUORVEL_TEST_SESSION");
  return marker != nullptr && std::strcmp(marker, "1") == 0;
}

// How many items of the keyring carry these attributes, and what secret-tool prints about them.
ProcessResult search(const std::vector<std::string>& attributes) {
  // --all lists every matching item rather than only the first.
  std::vector<std::string> argv = {"secret-tool", "search", "--all"};
  argv.insert(argv.end(), attributes.begin(), attributes.end());
  return run_process(argv);
}

std::size_t count_items(const std::string& search_output) {
  std::size_t count = 0;
  // Each item's listing starts with a line beginning "[/". Items after the first follow a newline,
  // and the check below adds one that starts the output. Example: "[/a]\n…\n[/b]\n" gives 1 + 1 =
  // 2.
  for (std::size_t at = 0; (at = search_output.find("\n[/", at)) != std::string::npos; ++at) ++count;
  if (search_output.rfind("[/", 0) == 0) ++count;
  return count;
}

class SecretServiceStoreTest : public ::testing::Test {
 protected:
  // Outside the private session the test skips, or fails under CI.
  void SetUp() override {
    if (!in_test_session()) {
      const char* why =
          "no private test keyring: run the tests through scripts/with-test-session.sh (the real-keyring "
          "tests never use the user's own keyring)";
      if (running_in_ci()) FAIL() << why;
      GTEST_SKIP() << why;
    }
    // The probe account is never written. Any answer other than NotFound means the keyring is
    // unusable, and the test stops before it writes anything.
    Result<std::string> probe = store_.read(kCredentialService, account("probe"));
    ASSERT_TRUE(!probe.ok() && probe.error().is(CoreError::Kind::NotFound))
        << "the test session's keyring cannot be used: "
        << (probe.ok() ? std::string("a probe entry exists") : core_error_message(probe.error()));
  }

  // Removal results are ignored because a test may already have removed its own entries; items
  // made with secret-tool are cleared by their attributes.
  void TearDown() override {
    for (const auto& [service, acct] : created_) (void)store_.remove(service, acct);
    if (!tool_items_.empty()) {
      for (const auto& attrs : tool_items_) {
        std::vector<std::string> argv = {"secret-tool", "clear"};
        argv.insert(argv.end(), attrs.begin(), attrs.end());
        run_process(argv);
      }
    }
  }

  // An account text of this test process alone: tests run in parallel against one keyring.
  std::string account(const std::string& name) {
    // The per-test UUID keeps parallel test processes from touching each other's entries.
    return name + "-" + unique_ + "@https://keyring.test/dav.php/calendars/" + name + "/";
  }

  Status write(const std::string& service, const std::string& acct, const std::string& secret) {
    // Recorded before writing, so an entry is cleaned up even if the write's result is a failure.
    created_.emplace_back(service, acct);
    return store_.write(service, acct, secret);
  }

  SecretServiceCredentialStore store_;
  // A new fixture is built for each test, so each test gets its own UUID.
  std::string unique_ = uuid_v4(false);
  std::vector<std::pair<std::string, std::string>> created_;
  std::vector<std::vector<std::string>> tool_items_;  // attributes of items secret-tool made
};

TEST_F(SecretServiceStoreTest, StoreReadReplaceDelete) {
  const std::string acct = account("alice");
  ASSERT_TRUE(write("Quorvel", acct, "first password").ok());
  Result<std::string> read = store_.read("Quorvel", acct);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, "first password");

  ASSERT_TRUE(write("Quorvel", acct, "second password").ok());
  EXPECT_EQ(ok_value(store_.read("Quorvel", acct)), "second password");
  const ProcessResult found = search({"service", "Quorvel", "account", acct});
  // Checks the item's label ("Quorvel: " + account) and its schema through secret-tool's listing.
  EXPECT_EQ(count_items(found.out), 1u) << "replacing must not add a second item:\n" << found.out;
  EXPECT_NE(found.out.find("label = Quorvel: " + acct), std::string::npos) << found.out;
  EXPECT_NE(found.out.find(std::string("schema = ") + kSecretSchemaName), std::string::npos) << found.out;

  ASSERT_TRUE(store_.remove("Quorvel", acct).ok());
  for (const CoreError& gone : {failure_of(store_.read("Quorvel", acct)), failure_of(store_.remove("Quorvel", acct))}) {
    EXPECT_TRUE(gone.is(CoreError::Kind::NotFound)) << gone;
  }
  EXPECT_EQ(count_items(search({"service", "Quorvel", "account", acct}).out), 0u);
}

TEST_F(SecretServiceStoreTest, SecretsComeBackByteForByte) {
  // 1280 ASCII units and 640 surrogate pairs (1280 units) both sit exactly at the UTF-16 limit.
  const std::string max_units(1280, 'p');
  std::string max_pairs;
  for (int i = 0; i < 640; ++i) max_pairs += "\xF0\x9F\x94\x91";
  // Includes an empty secret, an embedded NUL and control characters to show that the exact bytes
  // come back.
  const std::string secrets[] = {
      "",
      "  spaces kept  ",
      "p\xC3\xA4sswort \xE2\x82\xAC \xF0\x9F\x94\x91",
      std::string("nul\0inside", 10),
      "tab\tnew\nline\r\n",
      max_units,
      max_pairs,
  };
  for (std::size_t i = 0; i < std::size(secrets); ++i) {
    const std::string acct = account("secret" + std::to_string(i));
    ASSERT_TRUE(write("Quorvel", acct, secrets[i]).ok()) << i;
    Result<std::string> read = store_.read("Quorvel", acct);
    ASSERT_TRUE(read.ok()) << i << ": " << read.error();
    EXPECT_EQ(*read, secrets[i]) << i;
  }
  const std::string acct = account("toolong");
  // One unit over the limit is refused as Invalid, and nothing reaches the keyring, so the read
  // finds no entry.
  Status refused = write("Quorvel", acct, max_units + "p");
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().is(CoreError::Kind::Invalid));
  EXPECT_TRUE(failure_of(store_.read("Quorvel", acct)).is(CoreError::Kind::NotFound));
}

TEST_F(SecretServiceStoreTest, AnotherProcessSeesTheEntryAndIsSeen) {
  const std::string acct = account("shared");
  // store_password builds the same account text as account("shared"), so the entry is added to
  // created_ by hand below.
  ASSERT_TRUE(
      store_password(store_, "shared-" + unique_, "https://keyring.test/dav.php/calendars/shared/", "written here")
          .ok());
  created_.emplace_back("Quorvel", acct);

  ProcessResult lookup = run_process({"secret-tool", "lookup", "service", "Quorvel", "account", acct});
  EXPECT_EQ(lookup.exit_code, 0) << lookup.out;
  // secret-tool prints the secret with no trailing newline.
  EXPECT_EQ(lookup.out, "written here");

  // Removed by another process: this one must not answer from a cache.
  ProcessResult cleared = run_process({"secret-tool", "clear", "service", "Quorvel", "account", acct});
  ASSERT_EQ(cleared.exit_code, 0) << cleared.out;
  EXPECT_TRUE(failure_of(store_.read("Quorvel", acct)).is(CoreError::Kind::NotFound));

  // Written by another process under the program's schema: read here.
  const std::vector<std::string> attrs = {"xdg:schema", kSecretSchemaName, "service", "Quorvel", "account", acct};
  // Recorded before storing so TearDown clears the item even if a later check fails.
  tool_items_.push_back(attrs);
  std::vector<std::string> argv = {"secret-tool", "store", "--label=elsewhere"};
  argv.insert(argv.end(), attrs.begin(), attrs.end());
  // The secret reaches secret-tool through its standard input.
  ProcessResult stored = run_process(argv, "written elsewhere");
  ASSERT_EQ(stored.exit_code, 0) << stored.out;
  Result<std::string> read = store_.read("Quorvel", acct);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, "written elsewhere");
}

TEST_F(SecretServiceStoreTest, EntriesAreKeyedByServiceAndWholeAccountText) {
  const std::string acct = account("bob");
  ASSERT_TRUE(write("Quorvel", acct, "main").ok());
  ASSERT_TRUE(write("Quorvel", acct + "x", "longer account").ok());
  ASSERT_TRUE(write("Other", acct, "other service").ok());
  // Another program's item with the same attribute values but not the program's schema stays apart.
  const std::string foreign = account("foreign");
  // This item has no xdg:schema attribute. The store's lookups do not match it, and its remove
  // reports NotFound and leaves it in place.
  tool_items_.push_back({"service", "Quorvel", "account", foreign});
  ASSERT_EQ(run_process({"secret-tool", "store", "--label=foreign", "service", "Quorvel", "account", foreign},
                        "foreign secret")
                .exit_code,
            0);

  ASSERT_TRUE(store_.remove("Quorvel", acct).ok());
  EXPECT_TRUE(failure_of(store_.read("Quorvel", acct)).is(CoreError::Kind::NotFound));
  EXPECT_EQ(ok_value(store_.read("Quorvel", acct + "x")), "longer account");
  EXPECT_EQ(ok_value(store_.read("Other", acct)), "other service");
  EXPECT_TRUE(failure_of(store_.read("Quorvel", foreign)).is(CoreError::Kind::NotFound));
  EXPECT_TRUE(failure_of(store_.remove("Quorvel", foreign)).is(CoreError::Kind::NotFound));
  EXPECT_EQ(run_process({"secret-tool", "lookup", "service", "Quorvel", "account", foreign}).out, "foreign secret");
}

TEST_F(SecretServiceStoreTest, CallsFromSeveralThreadsAtOnce) {
  constexpr int kThreads = 4, kRounds = 5;
  std::vector<std::string> accounts;
  for (int t = 0; t < kThreads; ++t) {
    accounts.push_back(account("thread" + std::to_string(t)));
    created_.emplace_back("Quorvel", accounts.back());
  }
  // Each thread writes only its own slot and account, so the threads share nothing but the store.
  // A thread stops at its first problem.
  std::vector<std::string> problems(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds && problems[t].empty(); ++round) {
        const std::string secret = "secret " + std::to_string(t) + "/" + std::to_string(round);
        Status written = store_.write("Quorvel", accounts[t], secret);
        Result<std::string> read = store_.read("Quorvel", accounts[t]);
        // A failed write is reported before the read-back is compared.
        if (!written.ok())
          problems[t] = "write: " + core_error_message(written.error());
        else if (ok_value(read) != secret)
          problems[t] = "read back: " + ok_value(read);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(problems[t], "") << "thread " << t;
    const std::string last = "secret " + std::to_string(t) + "/" + std::to_string(kRounds - 1);
    // After all rounds, each account holds its thread's last secret.
    EXPECT_EQ(ok_value(store_.read("Quorvel", accounts[t])), last);
  }
}

// Without a reachable keyring every call fails, and never as "no entry". Runs in a child process
// pointed at a bus address where nothing listens, so it needs no session and touches no keyring.
TEST(SecretServiceUnreachableTest, FailuresAreNotMistakenForMissingEntries) {
  // Child branch: the parent sets this variable and points the bus at an address where nothing
  // listens.
  if (std::getenv("QUORVEL_UNREACHABLE_CHILD") != nullptr) {
    SecretServiceCredentialStore store;
    const std::string acct = "nobody@https://keyring.test/";
    const CoreError failures[] = {failure_of(store.write("Quorvel", acct, "never stored")),
                                  failure_of(store.read("Quorvel", acct)), failure_of(store.remove("Quorvel", acct))};
    for (const CoreError& e : failures) {
      EXPECT_TRUE(e.is(CoreError::Kind::Internal)) << e;
      // rfind with position 0 tests that the message starts with this text.
      EXPECT_EQ(core_error_message(e).rfind("the keyring cannot be used", 0), 0u) << e;
      // The secret must not appear in any error text.
      EXPECT_EQ(e.text.find("never stored"), std::string::npos);
    }
    return;
  }
  // A random socket path that does not exist.
  const std::string no_bus = "unix:path=/nonexistent/quorvel-" + uuid_v4(false);
  // Re-runs this binary with only this test selected; run_process passes on the rest of the
  // environment.
  ProcessResult child = run_process(
      {"/proc/self/exe", "--gtest_filter=SecretServiceUnreachableTest.FailuresAreNotMistakenForMissingEntries"}, "",
      {"QUORVEL_UNREACHABLE_CHILD=1", "DBUS_SESSION_BUS_ADDRESS=" + no_bus, "DISPLAY="});
  EXPECT_EQ(child.exit_code, 0) << child.out;
  // Exit code 0 alone would also follow a skipped or unmatched test; the summary line shows that
  // the test ran and passed.
  EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out;
}

}  // namespace
