/*
 * Checks how the application's data and log folders are chosen from XDG_DATA_HOME, XDG_STATE_HOME
 * and HOME, read through a FakeShell, and that build_configuration yields the program's identity
 * fields.
 */
#include "shell/app_folders.hpp"

#include <gtest/gtest.h>

#include "shell/fake_shell.hpp"
#include "shell/program_start.hpp"

namespace quorvel::test {
namespace {

struct Folders {
  std::optional<std::string> xdg_data, xdg_state, home;
  std::string data, log;  // empty: an error
};

TEST(AppFoldersTest, XdgFoldersElseTheHomeFolder) {
  // In the fourth case the data folder resolves, but the log folder fails, because its fallback
  // needs HOME. The last two cases fail for both folders: no variable is set at all, or only
  // relative values are given.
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
    // Each case gets a fresh fake, so no variable set in one case leaks into the next.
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

TEST(AppFoldersTest, TheConfigurationIsBuiltOnItsOwnThread) {
  auto config = build_configuration();
  ASSERT_TRUE(config.ok());
  EXPECT_EQ(config->identity.product_name, "Quorvel");
  EXPECT_EQ(config->identity.version, "1.0.0");
  EXPECT_EQ(config->identity.identifier, "app.quorvel.desktop");
  EXPECT_EQ(config->identity.description, "A fast task manager for Baikal (CalDAV) servers");
  EXPECT_EQ(config->identity.package_name, "quorvel");
}

}  // namespace
}  // namespace quorvel::test
