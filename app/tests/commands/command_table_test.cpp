#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>

#include "commands/command_table.hpp"

using namespace quorvel;

namespace {

bool snake_case(std::string_view name) {
  if (name.empty() || name.front() == '_' || name.back() == '_') return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
}

// A program command's "create_task", or a bridge call's family and name, "event:listen".
bool call_name(std::string_view name) {
  const auto colon = name.find(':');
  if (colon == std::string_view::npos) return snake_case(name);
  return snake_case(name.substr(0, colon)) && snake_case(name.substr(colon + 1));
}

bool lower_camel_case(std::string_view key) {
  if (key.empty() || !(key.front() >= 'a' && key.front() <= 'z')) return false;
  return std::all_of(key.begin(), key.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

// What each row holds is pinned by the page's bindings made from it
// (ui/src/bridge/command-bindings.generated.ts, compared by the test command-bindings-match-table).
TEST(CommandTableTest, EveryRowHasItsOwnNameABodyAnAnswerAndDistinctArgumentKeys) {
  const auto table = command_table();
  ASSERT_FALSE(table.empty());
  std::set<std::string_view> names;
  for (const CommandRow& row : table) {
    SCOPED_TRACE(std::string(row.name));
    EXPECT_TRUE(call_name(row.name));
    EXPECT_TRUE(names.insert(row.name).second);
    // A bridge row runs over the bridge, every other one over the application state.
    EXPECT_EQ(static_cast<bool>(row.run), row.runs != Runs::Bridge);
    EXPECT_EQ(static_cast<bool>(row.run_on_bridge), row.runs == Runs::Bridge);
    EXPECT_FALSE(row.answer.empty());
    std::set<std::string_view> keys;
    for (const ArgumentDecl& decl : row.arguments) {
      EXPECT_TRUE(lower_camel_case(decl.key)) << decl.key;
      EXPECT_TRUE(keys.insert(decl.key).second) << decl.key;
    }
  }
}

TEST(CommandTableTest, FindsOnlyExactNames) {
  for (const CommandRow& row : command_table()) {
    const CommandRow* found = find_command(row.name);
    ASSERT_EQ(found, &row) << row.name;
  }
  // The web deployment's own calls are not commands here.
  for (const char* name : {"pair_start", "list_devices", "unlink_device", "login_start", "login_poll", "Get_snapshot",
                           "GET_STATUS", "get_snapshot ", ""}) {
    EXPECT_EQ(find_command(name), nullptr) << name;
  }
  EXPECT_EQ(find_command(std::string_view("get_status\0", 11)), nullptr);
}
