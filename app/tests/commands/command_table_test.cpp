#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_table.hpp"

using namespace quorvel;

namespace {

struct ExpectedRow {
  std::string_view name;
  Runs runs;
  std::vector<ArgumentDecl> arguments;
};

using T = ArgumentType;

const std::vector<ExpectedRow> kExpected = {
    {"get_snapshot", Runs::Call, {}},
    {"get_status", Runs::Call, {}},
    {"connect", Runs::Network, {{"args", T::ConnectArgs}}},
    {"sign_out", Runs::Network, {}},
    {"sync_now", Runs::Network, {}},
    {"create_task", Runs::Task, {{"listId", T::Text}, {"task", T::NewTask}}},
    {"update_task", Runs::Task, {{"id", T::Text}, {"patch", T::TaskPatch}}},
    {"update_tasks", Runs::Task, {{"updates", T::TaskUpdates}}},
    {"move_task", Runs::Task, {{"id", T::Text}, {"listId", T::Text}}},
    {"delete_tasks", Runs::Task, {{"ids", T::TextList}}},
    {"undo_delete", Runs::Task, {{"token", T::Unsigned64}}},
    {"resolve_conflict", Runs::Task, {{"id", T::Text}, {"resolution", T::Resolution}}},
    {"task_history", Runs::Call, {{"id", T::Text}}},
    {"get_events", Runs::Network, {{"from", T::Text}, {"to", T::Text}}},
    {"create_list", Runs::Network, {{"name", T::Text}, {"color", T::NullableText}}},
    {"update_list", Runs::Network, {{"id", T::Text}, {"name", T::NullableText}, {"color", T::NullableText}}},
    {"delete_list", Runs::Network, {{"id", T::Text}}},
    {"get_settings", Runs::Task, {}},
    {"update_settings", Runs::Task, {{"patch", T::SettingsPatch}}},
    {"prepare_for_update", Runs::Task, {}},
    {"updates_supported", Runs::Call, {}},
    {"suspend_shortcut", Runs::Call, {{"suspend", T::Boolean}}},
    {"open_link", Runs::Call, {{"url", T::Text}}},
    {"reminder_action", Runs::Call, {{"uid", T::Text}, {"action", T::Text}, {"minutes", T::NullableUnsigned32}}},
    {"test_notification", Runs::Task, {}},
    {"hide_quick_add", Runs::Call, {}},
    {"quit_app", Runs::Call, {}},
    {"window_ready", Runs::Call, {}},
};

}  // namespace

TEST(CommandTableTest, HoldsTheTwentyEightCommandsWithTheirArgumentsInOrder) {
  const auto table = command_table();
  ASSERT_EQ(table.size(), kExpected.size());
  int on_the_call = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(std::string(kExpected[i].name));
    EXPECT_EQ(table[i].name, kExpected[i].name);
    EXPECT_EQ(table[i].runs, kExpected[i].runs);
    EXPECT_EQ(table[i].arguments, kExpected[i].arguments);
    EXPECT_TRUE(table[i].run);
    on_the_call += table[i].runs == Runs::Call ? 1 : 0;
  }
  EXPECT_EQ(on_the_call, 10);
}

TEST(CommandTableTest, FindsOnlyExactNames) {
  for (const auto& row : kExpected) {
    const CommandRow* found = find_command(row.name);
    ASSERT_NE(found, nullptr) << row.name;
    EXPECT_EQ(found->name, row.name);
  }
  // The web deployment's own calls are not commands here.
  for (const char* name : {"pair_start", "list_devices", "unlink_device", "login_start", "login_poll", "Get_snapshot",
                           "GET_STATUS", "get_snapshot ", ""}) {
    EXPECT_EQ(find_command(name), nullptr) << name;
  }
  EXPECT_EQ(find_command(std::string_view("get_status\0", 11)), nullptr);
}
