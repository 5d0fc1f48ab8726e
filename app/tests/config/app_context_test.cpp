// The configuration built into the program: the main window, the page policy and what the pages may call.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "app_context.hpp"
#include "commands/command_table.hpp"
#include "security_policy.hpp"

namespace quorvel {
namespace {

// The icon is checked only for having more than eight bytes and for its second byte, which must be
// 'P'; the window sizes are compared as pairs so a failure shows both numbers.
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
  // security_policy appends "; script-src 'self' '<hash>'" to the base policy. For example, the
  // hash sha256-abc= gives the base followed by "; script-src 'self' 'sha256-abc='", while an
  // empty hash returns the base unchanged.
  EXPECT_EQ(security_policy(config.security_policy, "sha256-abc="),
            std::string(config.security_policy) + "; script-src 'self' 'sha256-abc='");
  EXPECT_EQ(security_policy(config.security_policy, ""), config.security_policy);
}

TEST(Capability, OpensEveryCallToTheMainWindowAndToTheQuickAddBoxOnlyWhatItsPageUses) {
  const AppConfig config = app_context();
  // The command table's rows, in its order: the program's commands, then the bridge's own calls.
  const auto commands = command_table();
  // The capability list must mirror command_table row for row and in the same order, so a command
  // added to one and not the other fails the size check or a name check.
  ASSERT_EQ(config.capability.size(), commands.size());
  for (std::size_t i = 0; i < config.capability.size(); ++i) {
    EXPECT_EQ(config.capability[i].name, commands[i].name);
  }
  // These bridge calls must resolve to a command entry, not only appear in the capability list.
  for (const char* name : {"app:version", "event:listen", "event:unlisten", "updater:check", "updater:download",
                           "updater:install", "process:restart", "draft:keep", "draft:read", "window:theme"}) {
    EXPECT_NE(find_command(name), nullptr) << name;
  }
  // What the quick-add box's page calls: its lists, the new task, hiding itself, its readiness,
  // events, its drafts and its theme.
  const std::set<std::string_view> quick_add{"get_snapshot", "create_task",  "hide_quick_add",
                                             "window_ready", "event:listen", "event:unlisten",
                                             "draft:keep",   "draft:read",   "window:theme"};
  // Every listed call passes from the main window. From quick-add only the set above passes, and
  // each refusal names both the call and the window label.
  for (const CapabilityEntry& entry : config.capability) {
    EXPECT_TRUE(check_capability(entry.name, "main").ok()) << entry.name;
    auto in_quick_add = check_capability(entry.name, "quick-add");
    if (quick_add.contains(entry.name)) {
      EXPECT_TRUE(in_quick_add.ok()) << entry.name;
    } else {
      // ASSERT ends the test at a wrongly allowed call, so error() is read only from a refused
      // result.
      ASSERT_FALSE(in_quick_add.ok()) << entry.name;
      EXPECT_EQ(tasks_core::core_error_message(in_quick_add.error()),
                std::string(entry.name) + " is not allowed in the window quick-add");
    }
  }
}

TEST(Capability, RefusesEveryOtherCallWithAText) {
  // Unknown names, including a case variant and the empty name, get "Command <name> not found".
  // Known calls that no window has get "<name> is not allowed". Calls refused only in the asking
  // window add " in the window <label>", with the label pasted as is, so an empty label leaves a
  // trailing space.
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
      {{"delete_list", "quick-add"}, "delete_list is not allowed in the window quick-add"},
      {{"sign_out", "quick-add"}, "sign_out is not allowed in the window quick-add"},
      {{"process:restart", "quick-add"}, "process:restart is not allowed in the window quick-add"},
  };
  for (const auto& [call, text] : refused) {
    auto allowed = check_capability(call.first, call.second);
    ASSERT_FALSE(allowed.ok()) << call.first;
    EXPECT_EQ(tasks_core::core_error_message(allowed.error()), text);
  }
}

}  // namespace
}  // namespace quorvel
