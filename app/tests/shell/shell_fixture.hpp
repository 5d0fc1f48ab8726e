// A shell application over FakeShell for tests: a temporary home with its data folder, an in-memory keyring and a small runtime.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "credentials/memory_credential_store.hpp"
#include "runtime.hpp"
#include "shell/fake_shell.hpp"
#include "shell/shell_app.hpp"
#include "state.hpp"
#include "store/cache_file.hpp"
#include "temp_folder.hpp"

namespace quorvel::test {

class ShellFixture {
 public:
  ShellFixture()
      : fake(FakeShell::make()),
        keyring(std::make_shared<tasks_core::MemoryCredentialStore>()),
        app(fake->port(), runtime, keyring) {
    fake->set_variable("XDG_DATA_HOME", (home / "data").string());
    fake->set_variable("HOME", home.path().string());
    fake->add_window(std::string(kMainWindow));
  }
  ~ShellFixture() {
    runtime.shutdown();
    // Tasks still queued for the main thread hold the application handle: drop them, as the end
    // of a real loop does.
    fake->close_main();
  }

  std::filesystem::path data_dir() const { return home / "data" / "app.quorvel.desktop"; }

  // Registers a state as the setup step would, without running it.
  AppState& register_state(StartValues start = {}, tasks_core::Settings settings = {}, tasks_core::Store store = {}) {
    if (!store.path) store.path = data_dir() / tasks_core::kCacheFileName;
    auto registered = app.manage_state(
        make_app_state(data_dir(), std::move(store), std::move(settings), SteadyClock::now(), std::move(start)));
    EXPECT_TRUE(registered.ok());
    return state();
  }
  AppState& state() const { return app.app()->state(); }

  tasks_core::TempFolder home;
  std::shared_ptr<FakeShell> fake;
  Runtime runtime{2, 1};
  std::shared_ptr<tasks_core::MemoryCredentialStore> keyring;
  ShellApp app;
};

}  // namespace quorvel::test
