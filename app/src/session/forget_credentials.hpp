// Forgetting an account's password: its credential-store entry and its key in the legacy password
// files of the data folder.
#pragma once

#include <filesystem>
#include <string_view>

#include "credentials/credential_store.hpp"

namespace quorvel {

// Where a password file that cannot be read as an object of texts is kept aside instead of being
// replaced or deleted.
inline constexpr std::string_view kUnreadableSuffix = ".unreadable";

// The legacy password files of the data folder, credentials.json and dev-secrets.json, are JSON
// objects from account text to password; the program never adds a password to them and never reads
// one from them.
//
// Deletes the credential-store entry of the account text (user name, "@", home URL), then removes
// that key from the password files: the pairs of credentials.json and dev-secrets.json are merged
// (credentials.json wins a key found in both), the key is removed, and the rest is written back to
// credentials.json (owner-only, compact) while dev-secrets.json is deleted; when nothing is left
// both files are deleted; when the key was in neither and dev-secrets.json does not exist, no file
// is touched. A file that exists but cannot be read as a JSON object of texts adds nothing and is
// renamed with kUnreadableSuffix before its name is reused or deleted (and when that rename fails,
// nothing further is changed). Every failure is ignored; nothing is reported, and no log line
// names a password or a file's content.
// Blocks (keyring and disk): only on the start-up thread or the blocking pool.
void forget_credentials(tasks_core::CredentialStore& credentials, const std::filesystem::path& data_dir,
                        std::string_view home_url, std::string_view username);

}  // namespace quorvel
