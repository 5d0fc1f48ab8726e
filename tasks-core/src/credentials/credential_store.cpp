/*
 * Front half of every credential store: write, read and remove check the service and account text,
 * and write also checks the size limits, before passing the checked strings to the
 * implementation's write_entry, read_entry or remove_entry. read checks what comes back, so bytes
 * in the keyring that are not UTF-8 become an Internal error instead of a secret. The shared
 * NotFound and Internal texts live here, so every implementation returns the same descriptions.
 */
#include "credentials/credential_store.hpp"

#include "text/text.hpp"

namespace tasks_core {

namespace {

// Keyrings keep names as NUL-terminated UTF-8: anything else would be cut short or refused, and a
// cut-short name could reach another account's entry.
bool is_entry_text(std::string_view text) { return is_valid_utf8(text) && text.find('\0') == std::string_view::npos; }

// The service is checked first, so when both names are bad the error names the service.
Status check_key(std::string_view service, std::string_view account) {
  if (!is_entry_text(service)) return CoreError::invalid("the service name is not valid text");
  if (!is_entry_text(account)) return CoreError::invalid("the account name is not valid text");
  return {};
}

std::string too_long(const char* what, std::size_t size, const char* unit, std::size_t limit) {
  return std::string("the ") + what + " is too long for the keyring (" + std::to_string(size) + unit + "; at most " +
         std::to_string(limit) + ")";
}

}  // namespace

std::string credential_target_name(std::string_view service, std::string_view account) {
  std::string target;
  target.reserve(account.size() + 1 + service.size());
  target.append(account).append(".").append(service);
  return target;
}

// Counts each byte that is not a continuation byte (10xxxxxx) as one unit and adds a second unit
// for lead bytes from 0xF0 up. For example, "é" (C3 A9) gives 1 and a four-byte character such as
// F0 9F 98 80 gives 2. The input must already be valid UTF-8.
std::size_t utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) ++units;  // a lead byte starts one character
    if (c >= 0xF0) ++units;           // four-byte sequences need a surrogate pair
  }
  return units;
}

CoreError CredentialStore::no_entry() { return CoreError::not_found("no matching entry was found in the keyring"); }

CoreError CredentialStore::unreadable_secret() { return CoreError::internal("the stored password is not valid text"); }

Status CredentialStore::write(std::string_view service, std::string_view account, std::string_view secret) {
  if (Status key = check_key(service, account); !key) return key;
  if (!is_valid_utf8(secret)) return CoreError::invalid("the password is not valid text");
  // The account limit is in UTF-8 bytes, so 513 ASCII characters pass but fewer multi-byte ones
  // do.
  if (account.size() > kMaxCredentialUserNameBytes) {
    return CoreError::invalid(too_long("account name", account.size(), " bytes", kMaxCredentialUserNameBytes));
  }
  // Equals the length of credential_target_name(service, account), computed without building the
  // string.
  const std::size_t target_size = account.size() + 1 + service.size();
  if (target_size > kMaxCredentialTargetNameBytes) {
    return CoreError::invalid(too_long("entry name", target_size, " bytes", kMaxCredentialTargetNameBytes));
  }
  // The secret limit applies to its UTF-16 form: a 3-character ASCII secret is 3 units, or 6
  // bytes, so at most 1280 units fit in the 2560 bytes.
  const std::size_t secret_size = utf16_length(secret) * 2;
  if (secret_size > kMaxCredentialSecretBytes) {
    return CoreError::invalid(too_long("password", secret_size, " bytes as UTF-16", kMaxCredentialSecretBytes));
  }
  return write_entry(std::string(service), std::string(account), secret);
}

Result<std::string> CredentialStore::read(std::string_view service, std::string_view account) {
  if (Status key = check_key(service, account); !key) return std::move(key).error();
  Result<std::string> secret = read_entry(std::string(service), std::string(account));
  // A failed read is passed through unchanged; only a secret that was found is checked.
  if (secret.ok() && !is_valid_utf8(*secret)) return unreadable_secret();
  return secret;
}

Status CredentialStore::remove(std::string_view service, std::string_view account) {
  if (Status key = check_key(service, account); !key) return key;
  return remove_entry(std::string(service), std::string(account));
}

}  // namespace tasks_core
