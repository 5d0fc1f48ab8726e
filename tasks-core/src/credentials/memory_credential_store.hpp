// An in-memory credential store for tests: same behaviour as the keyring, with injectable failures.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "credentials/credential_store.hpp"

namespace tasks_core {

class MemoryCredentialStore final : public CredentialStore {
 public:
  enum class Operation { Write, Read, Remove };
  using Key = std::pair<std::string, std::string>;  // service, account text

  // Every later call of `op` fails with `error` (none: works again). An injected failure is
  // returned after the arguments were checked and before the entries are touched.
  void set_failure(Operation op, std::optional<CoreError> error);

  // Called at the start of every checked call, outside the store's lock, with the operation and the
  // account text; a test may block in it to hold a call "in the keyring".
  void set_hook(std::function<void(Operation, const std::string& account)> hook);

  // Puts bytes in place as another program might have left them, bypassing every check.
  void set_entry(const std::string& service, const std::string& account, std::string bytes);

  // What the store holds now, and how many checked calls of `op` reached it.
  std::map<Key, std::string> entries() const;
  int calls(Operation op) const;

 protected:
  Status write_entry(const std::string& service, const std::string& account, std::string_view secret) override;
  Result<std::string> read_entry(const std::string& service, const std::string& account) override;
  Status remove_entry(const std::string& service, const std::string& account) override;

 private:
  // Runs the hook and counts the call; the injected failure for `op`, if any.
  std::optional<CoreError> enter(Operation op, const std::string& account);

  mutable std::mutex mutex_;
  std::map<Key, std::string> entries_;
  std::map<Operation, CoreError> failures_;
  std::map<Operation, int> calls_;
  std::function<void(Operation, const std::string&)> hook_;
};

}  // namespace tasks_core
