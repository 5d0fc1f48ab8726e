// The credential store: one secret per (service, account text) entry, kept by the desktop's keyring.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tasks_core {

// Size limits of an entry. They are those of the most restrictive keyring the program runs on, so
// an account accepted on one desktop is accepted on every other one.
inline constexpr std::size_t kMaxCredentialUserNameBytes = 513;      // the account text, UTF-8
inline constexpr std::size_t kMaxCredentialTargetNameBytes = 32767;  // account "." service, UTF-8
inline constexpr std::size_t kMaxCredentialSecretBytes = 2560;       // the secret as UTF-16

// The name under which an entry is listed: the account text, a full stop and the service.
std::string credential_target_name(std::string_view service, std::string_view account);

// Number of UTF-16 code units of valid UTF-8 text.
std::size_t utf16_length(std::string_view utf8);

// A keyring that holds secrets keyed by service and account text.
//
// Every call is synchronous and may block for long (a keyring that must first be unlocked asks the
// user), so it is made only on a thread that may block: the start-up thread or the blocking pool,
// never on a runtime worker thread. Implementations are safe to call from several threads at once.
//
// Failures are CoreError values whose text is the description shown after the caller's own words:
// - CoreError::Kind::NotFound: there is no such entry (read and remove only);
// - CoreError::Kind::Invalid: the entry was refused (a limit above, or text that is not valid
//   UTF-8 or holds a NUL character);
// - CoreError::Kind::Internal: the keyring cannot be used, or a stored secret cannot be read.
// No text ever holds the secret.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  // Creates the entry, or replaces the secret of the existing one.
  Status write(std::string_view service, std::string_view account, std::string_view secret);
  // The secret of the entry.
  Result<std::string> read(std::string_view service, std::string_view account);
  // Deletes the entry.
  Status remove(std::string_view service, std::string_view account);

 protected:
  // Called with checked arguments only.
  virtual Status write_entry(const std::string& service, const std::string& account, std::string_view secret) = 0;
  virtual Result<std::string> read_entry(const std::string& service, const std::string& account) = 0;
  virtual Status remove_entry(const std::string& service, const std::string& account) = 0;

  // Shared failure texts, so that every implementation reads the same.
  static CoreError no_entry();
  static CoreError unreadable_secret();
};

}  // namespace tasks_core
