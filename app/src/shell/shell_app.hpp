// The shell's application handle: the desktop's services, the runtime, the keyring and, once the setup step registered it, the one application state.
#pragma once

#include <memory>
#include <optional>

#include "base/result.hpp"
#include "credentials/credential_store.hpp"
#include "runtime.hpp"
#include "shell/shell_port.hpp"
#include "state.hpp"

namespace quorvel {

// Cheap to copy into tasks and threads; every copy reaches the same registration. The runtime is
// not owned: whoever builds the handle keeps it alive until it has been shut down.
class ShellApp {
 public:
  // Every service of the port is required; a missing one is a programming fault that stops the
  // program.
  ShellApp(ShellPort port, Runtime& runtime, std::shared_ptr<tasks_core::CredentialStore> credentials,
           AppOptions options = {});

  const ShellPort& shell() const;
  Runtime& runtime() const;
  const Timings& timings() const;

  // Registers the application state and answers the handle that reaches it. The state is
  // registered once for the life of the process: a second call is refused.
  tasks_core::Result<App> manage_state(std::shared_ptr<AppState> state) const;
  // The handle of the registered state; none before the setup step registered it.
  std::optional<App> app() const;

 private:
  struct Inner;
  std::shared_ptr<Inner> inner_;
};

}  // namespace quorvel
