#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "base/log.hpp"
#include "credentials/memory_credential_store.hpp"
#include "credentials/password_entry.hpp"
#include "json/json_strict.hpp"
#include "session/forget_credentials.hpp"
#include "temp_folder.hpp"

using namespace quorvel;
using tasks_core::MemoryCredentialStore;
using tasks_core::TempFolder;

namespace {

constexpr const char* kHome = "https://dav.example/dav.php/calendars/alice/";
const std::string kAccount = "alice@" + std::string(kHome);

std::optional<std::string> file_text(const std::filesystem::path& path) {
  if (!std::filesystem::exists(path)) return std::nullopt;
  return tasks_core::read_file_text(path);
}

// The file's JSON object as a sorted map (the program writes keys in no particular order).
std::map<std::string, std::string> pairs_of(const std::string& text) {
  std::map<std::string, std::string> out;
  auto json = tasks_core::parse_json_strict(text);
  if (!json.ok() || !json->is_object()) return {{"<unreadable>", text}};
  for (const auto& [k, v] : json->items()) out[k] = v.is_string() ? v.get<std::string>() : v.dump();
  return out;
}

}  // namespace

TEST(ForgetCredentialsTest, PasswordFiles) {
  using Pairs = std::map<std::string, std::string>;
  struct Case {
    const char* name;
    std::optional<std::string> credentials;  // file contents before; none: no file
    std::optional<std::string> dev_secrets;
    std::optional<Pairs> credentials_after;                       // none: no file
    bool dev_secrets_after;                                       // still there, unchanged
    std::optional<std::string> credentials_aside = std::nullopt;  // the unreadable file kept aside
    std::optional<std::string> dev_secrets_aside = std::nullopt;
  };
  const std::string acct = "\"" + kAccount + "\"";
  const Case cases[] = {
      {"account and another key", "{" + acct + ":\"pw\",\"bob@h\":\"b\"}", std::nullopt, Pairs{{"bob@h", "b"}}, false},
      {"only the account", "{" + acct + ":\"pw\"}", std::nullopt, std::nullopt, false},
      {"dev secrets folded in", std::nullopt, R"({"x@h":"x"})", Pairs{{"x@h", "x"}}, false},
      {"nothing to do", R"({"x@h":"x"})", std::nullopt, Pairs{{"x@h", "x"}}, false},
      {"no files at all", std::nullopt, std::nullopt, std::nullopt, false},
      {"credentials win", "{" + acct + ":\"pw\",\"k@h\":\"c\"}", R"({"k@h":"d","m@h":"m"})",
       Pairs{{"k@h", "c"}, {"m@h", "m"}}, false},
      {"account only in dev secrets", R"({"k@h": "c"})", "{" + acct + ":\"pw\"}", Pairs{{"k@h", "c"}}, false},
      {"both emptied", "{" + acct + ":\"a\"}", "{" + acct + ":\"b\"}", std::nullopt, false},
      // Files that do not read as an object of texts add nothing and are kept aside, never lost.
      {"unreadable credentials", "{oops", R"({"x@h":"x"})", Pairs{{"x@h", "x"}}, false, "{oops"},
      {"credentials with a number", R"({"x@h":1})", std::nullopt, Pairs{{"x@h", "1"}}, false},
      {"repeated key", R"({"x@h":"a","x@h":"b"})", "{}", std::nullopt, false, R"({"x@h":"a","x@h":"b"})"},
      {"unreadable dev secrets", "{" + acct + ":\"pw\"}", "[1]", std::nullopt, false, std::nullopt, "[1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder data;
    const auto credentials_path = data / "credentials.json";
    const auto dev_secrets_path = data / "dev-secrets.json";
    if (c.credentials) tasks_core::write_file_text(credentials_path, *c.credentials);
    if (c.dev_secrets) tasks_core::write_file_text(dev_secrets_path, *c.dev_secrets);
    if (c.credentials) ::chmod(credentials_path.c_str(), 0644);

    MemoryCredentialStore keyring;
    tasks_core::LogCapture log;
    forget_credentials(keyring, data.path(), kHome, "alice");

    const auto after = file_text(credentials_path);
    ASSERT_EQ(after.has_value(), c.credentials_after.has_value()) << after.value_or("<none>");
    if (after) {
      EXPECT_EQ(pairs_of(*after), *c.credentials_after);
      if (after != c.credentials) {
        struct stat st {};
        ASSERT_EQ(::stat(credentials_path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "a rewritten password file is the owner's alone";
        EXPECT_EQ(after->find(' '), std::string::npos) << "written compactly";
      }
    }
    EXPECT_EQ(file_text(dev_secrets_path), c.dev_secrets_after ? c.dev_secrets : std::nullopt);
    EXPECT_EQ(file_text(data / "credentials.json.unreadable"), c.credentials_aside);
    EXPECT_EQ(file_text(data / "dev-secrets.json.unreadable"), c.dev_secrets_aside);
    EXPECT_FALSE(std::filesystem::exists(data / "credentials.tmp"));
    for (const auto& line : log.lines()) {
      EXPECT_EQ(line.find("pw"), std::string::npos) << line;
      EXPECT_EQ(line.find("oops"), std::string::npos) << line;
    }
  }
}

TEST(ForgetCredentialsTest, KeyringEntryOfThatAccountOnly) {
  TempFolder data;
  MemoryCredentialStore keyring;
  ASSERT_TRUE(tasks_core::store_password(keyring, "alice", kHome, "pw").ok());
  ASSERT_TRUE(tasks_core::store_password(keyring, "bob", kHome, "pw2").ok());
  ASSERT_TRUE(tasks_core::store_password(keyring, "alice", "https://other.example/", "pw3").ok());
  forget_credentials(keyring, data.path(), kHome, "alice");
  const auto entries = keyring.entries();
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.count({"Quorvel", kAccount}), 0u);
  EXPECT_EQ(entries.count({"Quorvel", "bob@" + std::string(kHome)}), 1u);

  // No entry, or a keyring that fails: the files are still handled.
  tasks_core::write_file_text(data / "credentials.json", "{\"" + kAccount + "\":\"pw\",\"k@h\":\"v\"}");
  keyring.set_failure(MemoryCredentialStore::Operation::Remove, tasks_core::CoreError::internal("keyring locked"));
  forget_credentials(keyring, data.path(), kHome, "alice");
  EXPECT_EQ(tasks_core::read_file_text(data / "credentials.json"), R"({"k@h":"v"})");
}

TEST(ForgetCredentialsTest, MissingDataFolderIsLeftAlone) {
  TempFolder root;
  const auto data = root / "a" / "b";
  MemoryCredentialStore keyring;
  forget_credentials(keyring, data, kHome, "alice");
  EXPECT_FALSE(std::filesystem::exists(data)) << "nothing to write: the folder is not created";
}
