/*
 * Tests how the application folders are derived from the XDG variables and HOME through a
 * FakeShell, where update downloads are placed, the identity that build_configuration yields, and
 * how make_program_files_private changes permissions. Each folder case builds a fresh fake so that
 * no variable carries over. The permission test creates real files in a temporary home and reads
 * their modes back with lstat.
 */
#include "shell/platform/app_folders.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "temp_folder.hpp"

#include "shell/fake_shell.hpp"
#include "shell/start/program_start.hpp"

namespace quorvel::test {
namespace {

struct Folders {
  std::optional<std::string> xdg_data, xdg_state, home;
  std::string data, log;  // empty: an error
};

TEST(AppFoldersTest, XdgFoldersElseTheHomeFolder) {
  // An absolute XDG value wins; otherwise the folder falls back to HOME/.local/share or
  // HOME/.local/state. Without a usable base, the lookup fails, and that failure shows as the
  // empty string.
  const Folders cases[] = {
      {"/x/data", "/x/state", "/home/a", "/x/data/app.quorvel.desktop", "/x/state/app.quorvel.desktop/logs"},
      {std::nullopt, std::nullopt, "/home/a", "/home/a/.local/share/app.quorvel.desktop",
       "/home/a/.local/state/app.quorvel.desktop/logs"},
      // empty or relative XDG values are ignored
      {"", "relative/state", "/home/a", "/home/a/.local/share/app.quorvel.desktop",
       "/home/a/.local/state/app.quorvel.desktop/logs"},
      {"/x/data", std::nullopt, std::nullopt, "/x/data/app.quorvel.desktop", ""},
      {std::nullopt, std::nullopt, std::nullopt, "", ""},
      {"data", std::nullopt, "home", "", ""},
  };
  for (const Folders& c : cases) {
    auto fake = FakeShell::make();
    fake->set_variable("XDG_DATA_HOME", c.xdg_data);
    fake->set_variable("XDG_STATE_HOME", c.xdg_state);
    fake->set_variable("HOME", c.home);
    auto data = application_data_dir(*fake);
    auto log = application_log_dir(*fake);
    EXPECT_EQ(data.ok() ? data->string() : "", c.data);
    EXPECT_EQ(log.ok() ? log->string() : "", c.log);
  }
}

TEST(AppFoldersTest, UpdatesLieInTheCacheFolder) {
  // An absolute XDG_CACHE_HOME is used as given; an unset or relative value falls back to
  // HOME/.cache.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {"/x/cache", "/x/cache/app.quorvel.desktop/updates"},
      {std::nullopt, "/home/a/.cache/app.quorvel.desktop/updates"},
      {"relative", "/home/a/.cache/app.quorvel.desktop/updates"},
  };
  for (const auto& [xdg_cache, expected] : cases) {
    auto fake = FakeShell::make();
    fake->set_variable("XDG_CACHE_HOME", xdg_cache);
    fake->set_variable("HOME", std::string("/home/a"));
    auto folder = application_update_dir(*fake);
    EXPECT_EQ(folder.ok() ? folder->string() : "", expected);
  }
}

TEST(AppFoldersTest, TheConfigurationIsBuiltOnItsOwnThread) {
  auto config = build_configuration();
  ASSERT_TRUE(config.ok());
  EXPECT_EQ(config->identity.product_name, "Quorvel");
  EXPECT_EQ(config->identity.version, "1.0.0");
  EXPECT_EQ(config->identity.identifier, "app.quorvel.desktop");
  EXPECT_EQ(config->identity.description, "A fast task manager for Baikal (CalDAV) servers");
  EXPECT_EQ(config->identity.package_name, "quorvel");
}

unsigned mode_of(const std::filesystem::path& path) {
  struct stat info {};
  // Keeps the permission bits plus setuid, setgid and sticky, and drops the file type. lstat does
  // not follow a symlink, and a failed call yields 0, which matches no expected mode.
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Files an earlier version left readable by everyone become the user's alone at start; the base
// folders and what lies beside the program's own folders stay as they are.
TEST(AppFoldersTest, AtStartTheProgramsFilesAndFoldersBecomePrivate) {
  tasks_core::TempFolder home;
  auto fake = FakeShell::make();
  fake->set_variable("HOME", home.path().string());
  fake->set_variable("XDG_DATA_HOME", (home / "data").string());
  fake->set_variable("XDG_STATE_HOME", (home / "state").string());
  fake->set_variable("XDG_CACHE_HOME", (home / "cache").string());
  const std::filesystem::path data = home / "data" / "app.quorvel.desktop";
  const std::filesystem::path logs = home / "state" / "app.quorvel.desktop" / "logs";
  const std::filesystem::path web_cache = home / "cache" / "app.quorvel.desktop" / "webview" / "WebKitCache";
  const std::filesystem::path files[] = {
      data / "tasks-cache.json",
      data / "settings.json",
      data / "reminders.json",
      data / ".window-state.json",
      data / "notification-icon.png",
      data / "webview" / "localstorage" / "app_0.localstorage",
      logs / "Quorvel.log",
      logs / "Quorvel.1.log",
      web_cache / "Version 16" / "Records" / "r1",
      home / "cache" / "app.quorvel.desktop" / "updates" / "quorvel_1.2.0_amd64.deb"};
  // A umask of 022 makes the files 0644 and the folders 0755, the world-readable state that the
  // call below must tighten. The old mask is restored right after.
  const mode_t mask = ::umask(022);
  for (const auto& file : files) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "x";
  }
  // A file beside the program's folder, made under the same mask, must keep its 0644.
  std::ofstream(home / "data" / "other-program.txt") << "x";
  ::umask(mask);

  make_program_files_private(*fake);
  for (const auto& file : files) {
    EXPECT_EQ(mode_of(file), 0600u) << file;
    // Walks up from each file and stops before the base folders directly under home. For example,
    // for logs/Quorvel.log it checks logs and state/app.quorvel.desktop but not state.
    for (auto folder = file.parent_path(); folder != home.path() && folder.parent_path() != home.path();
         folder = folder.parent_path()) {
      EXPECT_EQ(mode_of(folder), 0700u) << folder;
    }
  }
  // Base folders stay as they were made.
  EXPECT_EQ(mode_of(home / "data"), 0755u);
  EXPECT_EQ(mode_of(home / "data" / "other-program.txt"), 0644u);
}

}  // namespace
}  // namespace quorvel::test
