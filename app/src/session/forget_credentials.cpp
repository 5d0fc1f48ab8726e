#include "session/forget_credentials.hpp"

#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "base/log.hpp"
#include "credentials/password_entry.hpp"
#include "json/json_strict.hpp"
#include "state.hpp"
#include "store/data_file.hpp"

namespace quorvel {

namespace {

namespace fs = std::filesystem;
using tasks_core::CoreError;
using tasks_core::JsonValue;

using PasswordMap = std::map<std::string, std::string>;

// A password file holds a pair per account, each well under a kilobyte; a larger file is not one
// and is kept aside as unreadable.
constexpr std::size_t kPasswordFileMaxBytes = 1024 * 1024;

// What one password file holds.
struct PasswordFile {
  enum class State { Missing, Read, Unreadable };
  State state = State::Missing;
  PasswordMap pairs;
};

PasswordFile read_password_file(const fs::path& path) {
  PasswordFile file;
  auto bytes = tasks_core::read_file(path, kPasswordFileMaxBytes);
  if (!bytes.ok()) {
    file.state =
        bytes.error().is(CoreError::Kind::NotFound) ? PasswordFile::State::Missing : PasswordFile::State::Unreadable;
    return file;
  }
  file.state = PasswordFile::State::Unreadable;
  auto json = tasks_core::parse_json_strict(*bytes);
  if (!json.ok() || !json->is_object()) return file;
  PasswordMap pairs;
  for (const auto& [key, value] : json->items()) {
    if (!value.is_string()) return file;
    pairs.emplace(key, value.get<std::string>());
  }
  file.state = PasswordFile::State::Read;
  file.pairs = std::move(pairs);
  return file;
}

// Moves a file that exists but did not read out of the way before its name is reused or deleted;
// true when the name may now be reused (also for a missing or readable file).
bool keep_aside(const fs::path& path, const PasswordFile& file) {
  if (file.state != PasswordFile::State::Unreadable) return true;
  fs::path aside = path;
  aside += std::string(kUnreadableSuffix);
  std::error_code ec;
  fs::rename(path, aside, ec);
  if (ec) {
    tasks_core::log_warn(tasks_core::log_target::app, "could not keep the unreadable {} aside: {}",
                         path.filename().string(), ec.message());
    return false;
  }
  tasks_core::log_warn(tasks_core::log_target::app, "kept the unreadable {} aside as {}", path.filename().string(),
                       aside.filename().string());
  return true;
}

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

}  // namespace

void forget_credentials(tasks_core::CredentialStore& credentials, const fs::path& data_dir, std::string_view home_url,
                        std::string_view username) {
  const std::string account = tasks_core::account_text(username, home_url);
  (void)credentials.remove(tasks_core::kCredentialService, account);

  const fs::path credentials_path = data_dir / kCredentialsFileName;
  const fs::path dev_secrets_path = data_dir / kDevSecretsFileName;
  const PasswordFile credentials_file = read_password_file(credentials_path);
  const PasswordFile dev_secrets_file = read_password_file(dev_secrets_path);

  PasswordMap merged = credentials_file.pairs;
  for (const auto& [key, value] : dev_secrets_file.pairs) merged.emplace(key, value);  // keeps the first

  const bool had_key = merged.erase(account) > 0;
  if (!had_key && dev_secrets_file.state == PasswordFile::State::Missing) return;

  if (merged.empty()) {
    if (keep_aside(credentials_path, credentials_file)) remove_quietly(credentials_path);
    if (keep_aside(dev_secrets_path, dev_secrets_file)) remove_quietly(dev_secrets_path);
    return;
  }

  JsonValue object = JsonValue::object();
  for (const auto& [key, value] : merged) object[key] = value;
  if (!keep_aside(credentials_path, credentials_file)) return;
  if (!tasks_core::write_atomic(credentials_path, tasks_core::to_json_text(object)).ok()) return;
  if (keep_aside(dev_secrets_path, dev_secrets_file)) remove_quietly(dev_secrets_path);
}

}  // namespace quorvel
