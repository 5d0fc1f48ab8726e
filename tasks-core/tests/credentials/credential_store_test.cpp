/*
 * Tests the in-memory credential store and the helpers around it: how account text and keyring
 * target names are built, UTF-16 length counting, the size and text checks made before any keyring
 * call, and store_password's error wording. MemoryCredentialStore counts calls per Operation, can
 * return an injected failure per operation, and can run a hook inside a call. The tests use the
 * counts to show that a refused request never reached the keyring layer. They use the hook to hold
 * one thread inside a call while another thread uses the store.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "credentials/memory_credential_store.hpp"
#include "credentials/password_entry.hpp"
#include "result_checks.hpp"

using namespace tasks_core;
using Op = MemoryCredentialStore::Operation;

namespace {

// Has the "user@url" form that account_text produces.
const std::string kAccount = "alice@https://dav.example.com/dav.php/calendars/alice/";

// Builds strings of an exact byte length for the limit cases.
std::string repeat(std::string_view unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

}  // namespace

TEST(CredentialStoreTest, AccountTextAndTargetName) {
  EXPECT_EQ(account_text("alice", "https://h/dav.php/calendars/alice/"), "alice@https://h/dav.php/calendars/alice/");
  EXPECT_EQ(account_text("a@b", "x"), "a@b@x");  // taken as given, nothing escaped or trimmed
  EXPECT_EQ(account_text(" bob ", ""), " bob @");
  // As the expected text shows, the target name is the account text, a dot, then the service.
  EXPECT_EQ(credential_target_name(kCredentialService, "alice@https://h/"), "alice@https://h/.Quorvel");
}

TEST(CredentialStoreTest, Utf16LengthCountsSurrogatePairs) {
  EXPECT_EQ(utf16_length(""), 0u);
  EXPECT_EQ(utf16_length("abc"), 3u);
  // é and € each take one UTF-16 unit; the key character lies above U+FFFF, so it takes a
  // surrogate pair.
  EXPECT_EQ(utf16_length("\xC3\xA9\xE2\x82\xAC"), 2u);  // é €
  EXPECT_EQ(utf16_length("\xF0\x9F\x94\x91"), 2u);      // 🔑 needs a surrogate pair
}

TEST(CredentialStoreTest, WriteReadReplaceRemove) {
  MemoryCredentialStore store;
  ASSERT_TRUE(store.write("Quorvel", kAccount, "first").ok());
  // The second write to the same service and account replaces the first. The writes that differ in
  // service or in account stay separate, so three entries remain.
  ASSERT_TRUE(store.write("Quorvel", kAccount, "second").ok());
  ASSERT_TRUE(store.write("Other", kAccount, "other service").ok());
  ASSERT_TRUE(store.write("Quorvel", kAccount + "x", "other account").ok());

  Result<std::string> read = store.read("Quorvel", kAccount);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, "second");
  EXPECT_EQ(store.entries().size(), 3u);

  ASSERT_TRUE(store.remove("Quorvel", kAccount).ok());
  // After removal, read and remove both report NotFound with the same message.
  for (const auto& gone :
       {failure_of(store.read("Quorvel", kAccount)), failure_of(store.remove("Quorvel", kAccount))}) {
    EXPECT_TRUE(gone.is(CoreError::Kind::NotFound));
    EXPECT_EQ(core_error_message(gone), "no matching entry was found in the keyring");
  }
  EXPECT_EQ(ok_value(store.read("Other", kAccount)), "other service");
  EXPECT_EQ(ok_value(store.read("Quorvel", kAccount + "x")), "other account");
}

TEST(CredentialStoreTest, SizeLimits) {
  // The target is account (513) + "." (1) + service, so a service of limit − 514 bytes makes it
  // exactly the limit; one more "s" gives the 32768 in the over-limit message.
  const std::string long_service = repeat("s", kMaxCredentialTargetNameBytes - 513 - 1);  // target exactly at the limit
  struct Case {
    const char* name;
    std::string service, account, secret;
    const char* error;  // null: accepted
  };
  // The account limit counts UTF-8 bytes (257 × 2-byte é = 514). The secret limit counts UTF-16
  // bytes: 1281 "p" is 2562 bytes against 2560. 1280 € (3840 UTF-8 bytes, one unit each) pass. 640
  // surrogate pairs are exactly 1280 units, and one more "x" is over.
  const Case cases[] = {
      {"account at limit", "Quorvel", repeat("a", 513), "pw", nullptr},
      {"account over limit", "Quorvel", repeat("a", 514), "pw",
       "the account name is too long for the keyring (514 bytes; at most 513)"},
      {"account limit counts UTF-8 bytes", "Quorvel", repeat("\xC3\xA9", 257), "pw",
       "the account name is too long for the keyring (514 bytes; at most 513)"},
      {"target at limit", long_service, repeat("a", 513), "pw", nullptr},
      {"target over limit", long_service + "s", repeat("a", 513), "pw",
       "the entry name is too long for the keyring (32768 bytes; at most 32767)"},
      {"secret at limit", "Quorvel", kAccount, repeat("p", 1280), nullptr},
      {"secret over limit", "Quorvel", kAccount, repeat("p", 1281),
       "the password is too long for the keyring (2562 bytes as UTF-16; at most 2560)"},
      {"secret counted as UTF-16, not UTF-8", "Quorvel", kAccount, repeat("\xE2\x82\xAC", 1280), nullptr},
      {"surrogate pairs at limit", "Quorvel", kAccount, repeat("\xF0\x9F\x94\x91", 640), nullptr},
      {"surrogate pairs over limit", "Quorvel", kAccount, repeat("\xF0\x9F\x94\x91", 640) + "x",
       "the password is too long for the keyring (2562 bytes as UTF-16; at most 2560)"},
      {"empty secret", "Quorvel", kAccount, "", nullptr},
      {"NUL in account", "Quorvel", std::string("alice\0@h", 8), "pw", "the account name is not valid text"},
      {"invalid UTF-8 in account", "Quorvel", "alice\xFF@h", "pw", "the account name is not valid text"},
      {"NUL in service", std::string("Quor\0vel", 8), kAccount, "pw", "the service name is not valid text"},
      {"invalid UTF-8 in secret", "Quorvel", kAccount, "p\xC3", "the password is not valid text"},
  };
  // A fresh store for each case keeps the call counts and entries of one case out of the next.
  for (const auto& c : cases) {
    MemoryCredentialStore store;
    Status written = store.write(c.service, c.account, c.secret);
    if (c.error == nullptr) {
      ASSERT_TRUE(written.ok()) << c.name << ": " << written.error();
      EXPECT_EQ(ok_value(store.read(c.service, c.account)), c.secret) << c.name;
    } else {
      ASSERT_FALSE(written.ok()) << c.name;
      EXPECT_TRUE(written.error().is(CoreError::Kind::Invalid)) << c.name;
      EXPECT_EQ(core_error_message(written.error()), c.error) << c.name;
      EXPECT_TRUE(store.entries().empty()) << c.name;
      EXPECT_EQ(store.calls(Op::Write), 0) << c.name << ": a refused entry never reaches the keyring";
    }
  }
}

TEST(CredentialStoreTest, KeysThatCouldBeCutShortNeverReachTheKeyring) {
  MemoryCredentialStore store;
  ASSERT_TRUE(store.write("Quorvel", "alice", "secret").ok());
  // Read as a C string this would be "alice", which matches the stored entry; the NUL is refused
  // before any lookup.
  const std::string cut = std::string("alice\0@evil", 11);
  EXPECT_TRUE(failure_of(store.read("Quorvel", cut)).is(CoreError::Kind::Invalid));
  EXPECT_TRUE(failure_of(store.remove("Quorvel", cut)).is(CoreError::Kind::Invalid));
  // Neither refused call is counted, so validation runs before the store's counted keyring step.
  EXPECT_EQ(store.calls(Op::Read) + store.calls(Op::Remove), 0);
  EXPECT_EQ(store.entries().size(), 1u);
}

TEST(CredentialStoreTest, AStoredSecretThatIsNotTextIsAFailureNotAMissingEntry) {
  MemoryCredentialStore store;
  // set_entry stores raw bytes without validation, which lets the test plant a secret that is not
  // UTF-8.
  store.set_entry("Quorvel", kAccount, "\xFF\xFE");
  Result<std::string> read = store.read("Quorvel", kAccount);
  ASSERT_FALSE(read.ok());
  // A stored secret that is not text is reported as Internal, not NotFound, so callers do not
  // treat it as a missing password.
  EXPECT_TRUE(read.error().is(CoreError::Kind::Internal));
  EXPECT_EQ(core_error_message(read.error()), "the stored password is not valid text");
}

TEST(CredentialStoreTest, InjectedFailuresAreReturnedAndLeaveEntriesAlone) {
  MemoryCredentialStore store;
  ASSERT_TRUE(store.write("Quorvel", kAccount, "kept").ok());
  const CoreError locked = CoreError::internal("the keyring cannot be used: the collection is locked");
  // The same locked error is injected for every operation.
  for (Op op : {Op::Write, Op::Read, Op::Remove}) store.set_failure(op, locked);

  EXPECT_EQ(failure_of(store.write("Quorvel", kAccount, "new")), locked);
  EXPECT_EQ(failure_of(store.read("Quorvel", kAccount)), locked);
  EXPECT_EQ(failure_of(store.remove("Quorvel", kAccount)), locked);
  // The failed write did not touch the stored value.
  EXPECT_EQ(store.entries().at({"Quorvel", kAccount}), "kept");

  store.set_failure(Op::Read, std::nullopt);
  EXPECT_EQ(ok_value(store.read("Quorvel", kAccount)), "kept");
  // Calls that fail by injection are still counted: Write is 1 ok + 1 failed, and Read is 1 failed
  // + 1 ok after clearing.
  EXPECT_EQ(store.calls(Op::Write), 2);
  EXPECT_EQ(store.calls(Op::Read), 2);
}

TEST(CredentialStoreTest, HookCanHoldACallInsideTheKeyring) {
  MemoryCredentialStore store;
  ASSERT_TRUE(store.write("Quorvel", kAccount, "pw").ok());
  std::mutex m;
  std::condition_variable cv;
  bool entered = false, release = false;
  // The hook runs only for reads. It signals that it has entered, then blocks until the main
  // thread sets release.
  store.set_hook([&](Op op, const std::string& account) {
    if (op != Op::Read) return;
    EXPECT_EQ(account, kAccount);
    std::unique_lock lock(m);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
  });

  // Starts as a distinct error so a reader that never assigned is visible.
  Result<std::string> read = CoreError::internal("not run");
  std::thread reader([&] { read = store.read("Quorvel", kAccount); });
  {
    std::unique_lock lock(m);
    // Waits until the reader is inside the store's read before removing.
    cv.wait(lock, [&] { return entered; });
  }
  // While the read is held, the store stays usable from other threads.
  EXPECT_TRUE(store.remove("Quorvel", kAccount).ok());
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  reader.join();
  // The removal made while the hook was blocking is seen by the held read, so the hook runs before
  // that read looks up the entry.
  EXPECT_TRUE(failure_of(read).is(CoreError::Kind::NotFound));
}

TEST(CredentialStoreTest, StorePasswordKeysByAccountTextAndPrefixesFailures) {
  MemoryCredentialStore store;
  // Leading and trailing spaces of the secret are stored as given.
  ASSERT_TRUE(store_password(store, "alice", "https://h/cal/", " spaced pw ").ok());
  // store_password keys the entry by service "Quorvel" and the account_text of user and URL.
  EXPECT_EQ(store.entries().at({"Quorvel", "alice@https://h/cal/"}), " spaced pw ");

  const std::string secret = "hunter2-secret";
  // The account text is 600 + "@" + the 14-byte URL = 615 bytes, which gives the figure in the
  // message.
  Status too_long = store_password(store, repeat("u", 600), "https://h/cal/", secret);
  ASSERT_FALSE(too_long.ok());
  EXPECT_EQ(core_error_message(too_long.error()),
            "Could not store the password: the account name is too long for the keyring (615 bytes; at most 513)");

  store.set_failure(Op::Write, CoreError::internal("the keyring cannot be used: no session bus"));
  Status refused = store_password(store, "alice", "https://h/cal/", secret);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(core_error_message(refused.error()),
            "Could not store the password: the keyring cannot be used: no session bus");
  // The secret must not leak into the error text.
  EXPECT_EQ(refused.error().text.find(secret), std::string::npos);
  EXPECT_EQ(store.entries().at({"Quorvel", "alice@https://h/cal/"}), " spaced pw ")
      << "a failed write keeps the old one";
}
