// The configuration built into the program: the main window, the page policy and what the pages may call.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "app_context.hpp"
#include "commands/command_table.hpp"
#include "security_policy.hpp"

namespace quorvel {
namespace {

TEST(AppContext, TheMainWindowIsDefinedHiddenCentredAndWithoutFileDrops) {
  const AppConfig config = app_context();
  const WindowDefinition& window = config.main_window;
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.page, "index.html");
  EXPECT_EQ(window.title, "Quorvel");
  EXPECT_EQ(std::make_pair(window.width, window.height), std::make_pair(1120, 740));
  EXPECT_EQ(std::make_pair(window.min_width, window.min_height), std::make_pair(640, 420));
  EXPECT_TRUE(window.centered);
  EXPECT_FALSE(window.visible);
  EXPECT_FALSE(window.file_drop);
  EXPECT_EQ(config.identity.version, "1.0.0");
  ASSERT_GT(config.default_window_icon.size(), 8u);
  EXPECT_EQ(config.default_window_icon[1], 'P');
}

TEST(SecurityPolicy, TheHashOfTheInlineScriptJoinsTheBaseWithSelf) {
  const AppConfig config = app_context();
  EXPECT_EQ(config.security_policy,
            "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; font-src 'self' data:; "
            "connect-src ipc: quorvel://app/data/snapshot.json quorvel://app/data/lists.json "
            "quorvel://app/data/first.json");
  EXPECT_EQ(security_policy(config.security_policy, "sha256-abc="),
            std::string(config.security_policy) + "; script-src 'self' 'sha256-abc='");
  EXPECT_EQ(security_policy(config.security_policy, ""), config.security_policy);
}

TEST(Capability, OpensTheCommandTableAndTheShellCallsToBothWindows) {
  const AppConfig config = app_context();
  // The command table's commands, in its order, then the shell's calls.
  const auto commands = command_table();
  const std::pair<std::string_view, CallKind> shell_calls[] = {
      {"app:version", CallKind::Version},
      {"event:listen", CallKind::Listen},
      {"event:unlisten", CallKind::Unlisten},
      {"updater:check", CallKind::UpdaterCheck},
      {"updater:download", CallKind::UpdaterDownload},
      {"updater:install", CallKind::UpdaterInstall},
      {"process:restart", CallKind::Restart},
      {"draft:keep", CallKind::DraftKeep},
      {"draft:read", CallKind::DraftRead},
      {"window:theme", CallKind::Theme},
  };
  ASSERT_EQ(config.capability.size(), commands.size() + std::size(shell_calls));
  for (std::size_t i = 0; i < config.capability.size(); ++i) {
    const CapabilityEntry& entry = config.capability[i];
    if (i < commands.size()) {
      EXPECT_EQ(std::make_pair(entry.name, entry.kind), std::make_pair(commands[i].name, CallKind::Program));
    } else {
      EXPECT_EQ(std::make_pair(entry.name, entry.kind), shell_calls[i - commands.size()]);
    }
  }
  for (const std::string window : {"main", "quick-add"}) {
    for (const CapabilityEntry& entry : config.capability) {
      auto kind = check_capability(entry.name, window);
      ASSERT_TRUE(kind.ok()) << entry.name << " in " << window;
      EXPECT_EQ(*kind, entry.kind);
    }
  }
  EXPECT_EQ(check_capability("app:version", "main").value(), CallKind::Version);
  EXPECT_EQ(check_capability("event:listen", "quick-add").value(), CallKind::Listen);
  EXPECT_EQ(check_capability("event:unlisten", "main").value(), CallKind::Unlisten);
  EXPECT_EQ(check_capability("updater:check", "main").value(), CallKind::UpdaterCheck);
  EXPECT_EQ(check_capability("updater:download", "quick-add").value(), CallKind::UpdaterDownload);
  EXPECT_EQ(check_capability("updater:install", "main").value(), CallKind::UpdaterInstall);
  EXPECT_EQ(check_capability("process:restart", "quick-add").value(), CallKind::Restart);
  EXPECT_EQ(check_capability("draft:keep", "quick-add").value(), CallKind::DraftKeep);
  EXPECT_EQ(check_capability("draft:read", "main").value(), CallKind::DraftRead);
  EXPECT_EQ(check_capability("window:theme", "quick-add").value(), CallKind::Theme);
}

TEST(Capability, RefusesEveryOtherCallWithAText) {
  const std::pair<std::pair<const char*, const char*>, const char*> refused[] = {
      {{"pair_start", "main"}, "Command pair_start not found"},
      {{"Get_Snapshot", "main"}, "Command Get_Snapshot not found"},
      {{"", "main"}, "Command  not found"},
      {{"opener:open_url", "main"}, "opener:open_url is not allowed"},
      {{"window:show", "main"}, "window:show is not allowed"},
      {{"window:set_title", "quick-add"}, "window:set_title is not allowed"},
      {{"process:exit", "main"}, "process:exit is not allowed"},
      {{"updater:restart", "main"}, "updater:restart is not allowed"},
      {{"process:restart", "settings"}, "process:restart is not allowed in the window settings"},
      {{"get_snapshot", "settings"}, "get_snapshot is not allowed in the window settings"},
      {{"app:version", ""}, "app:version is not allowed in the window "},
  };
  for (const auto& [call, text] : refused) {
    auto kind = check_capability(call.first, call.second);
    ASSERT_FALSE(kind.ok()) << call.first;
    EXPECT_EQ(tasks_core::core_error_message(kind.error()), text);
  }
}

}  // namespace
}  // namespace quorvel
