// The credential store over the desktop's Secret Service (gnome-keyring, KWallet, ...) via libsecret.
#pragma once

#include <memory>

#include "credentials/credential_store.hpp"

namespace tasks_core {

// Name of the item schema; every entry also carries the attributes "service" and "account".
inline constexpr const char* kSecretSchemaName = "app.quorvel.desktop.Password";

// Entries live in the user's default collection, labelled "<service>: <account text>", with the
// secret as plain text. The keyring is reached over the session bus at each call; nothing is
// cached, so an entry changed by another program is seen at once.
class SecretServiceCredentialStore final : public CredentialStore {
 protected:
  Status write_entry(const std::string& service, const std::string& account, std::string_view secret) override;
  Result<std::string> read_entry(const std::string& service, const std::string& account) override;
  Status remove_entry(const std::string& service, const std::string& account) override;
};

// The store the program uses on this platform.
std::shared_ptr<CredentialStore> make_system_credential_store();

}  // namespace tasks_core
