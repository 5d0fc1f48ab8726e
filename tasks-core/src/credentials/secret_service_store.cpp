/*
 * Credential store over the Secret Service, using libsecret's synchronous calls. Each call builds
 * the item's attribute table from service and account and uses one shared item schema. It maps the
 * results onto the store's errors: a GError becomes Internal with its message, no match becomes
 * NotFound, and unreadable bytes become the shared unreadable-secret error. GLib objects are held
 * in unique_ptrs with their matching free functions, so every return path releases them.
 */
#include "credentials/secret_service_store.hpp"

#include <libsecret/secret.h>

namespace tasks_core {

namespace {

const SecretSchema* password_schema() {
  // Built once on first use (a function-local static is initialized thread-safely) and returned by
  // address, since every libsecret call takes a pointer to the schema.
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = kSecretSchemaName;
    s.flags = SECRET_SCHEMA_NONE;  // lookups also match the schema name: other programs' items stay apart
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    // An entry with a null name ends the attribute list.
    s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
struct HashTableUnref {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
struct SecretValueUnref {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

// The attribute table of one entry; it borrows the texts, which outlive the call.
AttributesPtr entry_attributes(const std::string& service, const std::string& account) {
  // The table is created without destroy functions, so it owns neither keys nor values. The
  // service and account strings must stay alive until the table is dropped, which holds because
  // both outlive each call here.
  AttributesPtr table(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(service.c_str()));
  g_hash_table_insert(table.get(), const_cast<char*>("account"), const_cast<char*>(account.c_str()));
  return table;
}

// A null or empty message leaves only the generic text.
CoreError keyring_failure(GError* error) {
  std::string text = "the keyring cannot be used";
  if (error != nullptr && error->message != nullptr && *error->message != '\0') {
    text += ": ";
    text += error->message;
  }
  return CoreError::internal(std::move(text));
}

}  // namespace

Status SecretServiceCredentialStore::write_entry(const std::string& service, const std::string& account,
                                                 std::string_view secret) {
  AttributesPtr attributes = entry_attributes(service, account);
  const std::string label = service + ": " + account;
  // The length is passed explicitly, so the secret needs no terminating NUL.
  ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  if (!value) return CoreError::internal("the keyring cannot be used: the password could not be prepared");
  GError* raw_error = nullptr;
  // Stores into the default collection with no cancellable. libsecret updates an existing item
  // whose attributes match instead of adding a second one, which is what makes write replace an
  // entry.
  const gboolean stored = secret_password_storev_binary_sync(
      password_schema(), attributes.get(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr, &raw_error);
  ErrorPtr error(raw_error);
  // A FALSE result and a set error both count as failure; without a GError the message is the
  // generic one.
  if (!stored || error) return keyring_failure(error.get());
  return {};
}

Result<std::string> SecretServiceCredentialStore::read_entry(const std::string& service, const std::string& account) {
  AttributesPtr attributes = entry_attributes(service, account);
  GError* raw_error = nullptr;
  ValuePtr value(secret_password_lookupv_binary_sync(password_schema(), attributes.get(), nullptr, &raw_error));
  ErrorPtr error(raw_error);
  // The error is checked first because a failed lookup and a lookup that finds nothing both return
  // a null value.
  if (error) return keyring_failure(error.get());
  if (!value) return no_entry();
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  // A null pointer with length zero is an empty secret and is returned as "".
  if (bytes == nullptr && length != 0) return unreadable_secret();
  return std::string(bytes == nullptr ? "" : bytes, length);
}

Status SecretServiceCredentialStore::remove_entry(const std::string& service, const std::string& account) {
  AttributesPtr attributes = entry_attributes(service, account);
  GError* raw_error = nullptr;
  const gboolean removed = secret_password_clearv_sync(password_schema(), attributes.get(), nullptr, &raw_error);
  ErrorPtr error(raw_error);
  if (error) return keyring_failure(error.get());
  // FALSE without an error means no item matched.
  if (!removed) return no_entry();
  return {};
}

std::shared_ptr<CredentialStore> make_system_credential_store() {
  return std::make_shared<SecretServiceCredentialStore>();
}

}  // namespace tasks_core
