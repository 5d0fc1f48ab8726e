/*
 * Holds the shell's services, the runtime pointer, the credential store and the options behind one
 * shared Inner, so every copy of a ShellApp sees the same registration. The constructor checks
 * each port service and then the credential store, and aborts the process at the first one that is
 * missing. manage_state fills the optional App once under the mutex, and app() reads it under that
 * same mutex, so any thread sees either no state or the registered handle.
 */
#include "shell/shell_app.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace quorvel {

struct ShellApp::Inner {
  ShellPort port;
  Runtime* runtime;
  std::shared_ptr<tasks_core::CredentialStore> credentials;
  AppOptions options;
  mutable std::mutex mutex;
  std::optional<App> app;
};

namespace {

// Never returns: names the missing service on standard error and aborts, so no error value reaches
// the caller.
[[noreturn]] void missing_service(const char* what) {
  std::fprintf(stderr, "quorvel: the shell was built without %s\n", what);
  std::abort();
}

void check_port(const ShellPort& port) {
  if (!port.windows) missing_service("a window service");
  if (!port.pointer) missing_service("a pointer service");
  if (!port.events) missing_service("an event sink");
  if (!port.exit) missing_service("an exit service");
  if (!port.main_thread) missing_service("a main-thread dispatch");
  if (!port.shortcut) missing_service("a shortcut service");
  if (!port.notifier) missing_service("a notifier");
  if (!port.tray) missing_service("a tray service");
  if (!port.launch_at_login) missing_service("a launch-at-login service");
  if (!port.links) missing_service("a link opener");
  if (!port.window_state) missing_service("a window-state memory");
  if (!port.environment) missing_service("an environment");
}

}  // namespace

ShellApp::ShellApp(ShellPort port, Runtime& runtime, std::shared_ptr<tasks_core::CredentialStore> credentials,
                   AppOptions options)
    : inner_(std::make_shared<Inner>()) {
  check_port(port);
  if (!credentials) missing_service("a credential store");
  inner_->port = std::move(port);
  inner_->runtime = &runtime;
  inner_->credentials = std::move(credentials);
  inner_->options = std::move(options);
}

const ShellPort& ShellApp::shell() const { return inner_->port; }

Runtime& ShellApp::runtime() const { return *inner_->runtime; }

const Timings& ShellApp::timings() const { return inner_->options.timings; }

tasks_core::Result<App> ShellApp::manage_state(std::shared_ptr<AppState> state) const {
  std::lock_guard lock(inner_->mutex);
  // A second registration is refused with an internal error, and the first App stays in place.
  if (inner_->app) return tasks_core::CoreError::internal("the application state is already registered");
  inner_->app.emplace(std::move(state), *inner_->runtime, inner_->port.events, inner_->credentials, inner_->options);
  // Answers a copy of the stored App; the stored one remains for later app() calls.
  return *inner_->app;
}

std::optional<App> ShellApp::app() const {
  std::lock_guard lock(inner_->mutex);
  return inner_->app;
}

}  // namespace quorvel
