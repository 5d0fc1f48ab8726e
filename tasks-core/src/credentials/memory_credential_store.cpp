/*
 * Test double for the credential store: entries live in a map keyed by (service, account), all
 * state guarded by one mutex. Each checked call goes through enter(), which counts it, runs the
 * test's hook and returns any injected failure before the map is read or changed. set_entry writes
 * past every check, and entries() and calls() let a test inspect what happened.
 */
#include "credentials/memory_credential_store.hpp"

namespace tasks_core {

void MemoryCredentialStore::set_failure(Operation op, std::optional<CoreError> error) {
  std::lock_guard lock(mutex_);
  if (error) {
    // insert_or_assign replaces any earlier failure set for the same operation.
    failures_.insert_or_assign(op, std::move(*error));
  } else {
    failures_.erase(op);
  }
}

void MemoryCredentialStore::set_hook(std::function<void(Operation, const std::string&)> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

void MemoryCredentialStore::set_entry(const std::string& service, const std::string& account, std::string bytes) {
  std::lock_guard lock(mutex_);
  entries_.insert_or_assign(Key{service, account}, std::move(bytes));
}

std::map<MemoryCredentialStore::Key, std::string> MemoryCredentialStore::entries() const {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so a test can inspect it while other calls continue.
  return entries_;
}

int MemoryCredentialStore::calls(Operation op) const {
  std::lock_guard lock(mutex_);
  auto it = calls_.find(op);
  return it == calls_.end() ? 0 : it->second;
}

// The call is counted and the hook copied under the lock, then the hook runs after the lock is
// released, so a hook that blocks stops neither other calls nor inspection.
std::optional<CoreError> MemoryCredentialStore::enter(Operation op, const std::string& account) {
  std::function<void(Operation, const std::string&)> hook;
  {
    std::lock_guard lock(mutex_);
    ++calls_[op];
    hook = hook_;
  }
  if (hook) hook(op, account);
  // The failure is looked up after the hook runs, so a failure set from inside the hook already
  // applies to this call.
  std::lock_guard lock(mutex_);
  auto it = failures_.find(op);
  if (it == failures_.end()) return std::nullopt;
  return it->second;
}

Status MemoryCredentialStore::write_entry(const std::string& service, const std::string& account,
                                          std::string_view secret) {
  if (auto failure = enter(Operation::Write, account)) return std::move(*failure);
  std::lock_guard lock(mutex_);
  entries_.insert_or_assign(Key{service, account}, std::string(secret));
  return {};
}

Result<std::string> MemoryCredentialStore::read_entry(const std::string& service, const std::string& account) {
  if (auto failure = enter(Operation::Read, account)) return std::move(*failure);
  std::lock_guard lock(mutex_);
  auto it = entries_.find(Key{service, account});
  if (it == entries_.end()) return no_entry();
  // The bytes are returned as stored; the base class read then turns non-UTF-8 bytes placed by
  // set_entry into unreadable_secret.
  return it->second;
}

Status MemoryCredentialStore::remove_entry(const std::string& service, const std::string& account) {
  if (auto failure = enter(Operation::Remove, account)) return std::move(*failure);
  std::lock_guard lock(mutex_);
  // erase returns how many entries it removed; zero means nothing matched.
  if (entries_.erase(Key{service, account}) == 0) return no_entry();
  return {};
}

}  // namespace tasks_core
