/*
 * Stores an account's password under the program's fixed service, using "username@home_url" as the
 * account text. Any store failure becomes an Internal error that keeps the store's own
 * description.
 */
#include "credentials/password_entry.hpp"

namespace tasks_core {

std::string account_text(std::string_view username, std::string_view home_url) {
  std::string text;
  text.reserve(username.size() + 1 + home_url.size());
  text.append(username).append("@").append(home_url);
  return text;
}

Status store_password(CredentialStore& store, std::string_view username, std::string_view home_url,
                      std::string_view password) {
  Status written = store.write(kCredentialService, account_text(username, home_url), password);
  if (!written) return CoreError::internal("Could not store the password: " + core_error_message(written.error()));
  return {};
}

}  // namespace tasks_core
