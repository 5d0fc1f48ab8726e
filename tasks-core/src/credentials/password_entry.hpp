// The account's password entry in the credential store: its service, its account text, storing it.
#pragma once

#include <string>
#include <string_view>

#include "credentials/credential_store.hpp"

namespace tasks_core {

// The service of every entry the program keeps: the product name.
inline constexpr std::string_view kCredentialService = "Quorvel";

// The account text of an account: the user name, an at sign and the calendar-home URL exactly as
// the account stores them.
std::string account_text(std::string_view username, std::string_view home_url);

// Writes the password of the account (creating the entry or replacing its secret). On failure the
// error is CoreError::Internal "Could not store the password: " followed by the store's description.
// Blocks; never on a runtime worker thread.
Status store_password(CredentialStore& store, std::string_view username, std::string_view home_url,
                      std::string_view password);

}  // namespace tasks_core
