// The records whose text a writer of its own makes (straight from the store) hold the keys their
// field lists declare, in that order: the page's types are made from those lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "command_fixture.hpp"
#include "store/changes.hpp"
#include "store/snapshot.hpp"
#include "sync/sync_run.hpp"

namespace quorvel::test {
namespace {

template <class R>
std::vector<std::string> declared_keys() {
  std::vector<std::string> keys;
  std::apply([&](const auto&... field) { (keys.emplace_back(field.key), ...); }, tasks_core::field_list_of<R>.fields);
  return keys;
}

std::vector<std::string> written_keys(const nlohmann::ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(RecordKeysTest, TextsWrittenFromTheStoreHoldTheKeysOfTheirFieldLists) {
  CommandFixture t;
  const struct {
    const char* command;
    const char* member;  // the record inside the answer; empty for the answer itself
    std::vector<std::string> keys;
  } cases[] = {
      {"get_snapshot", "", declared_keys<tasks_core::Snapshot>()},
      {"sync_now", "", declared_keys<SyncResult>()},
      {"sync_now", "changes", declared_keys<tasks_core::Changes>()},
  };
  for (const auto& c : cases) {
    const auto reply = t.call(c.command);
    ASSERT_TRUE(reply && reply->ok) << c.command;
    nlohmann::ordered_json answer = nlohmann::ordered_json::parse(reply->body);
    if (*c.member) answer = answer.at(c.member);
    EXPECT_EQ(written_keys(answer), c.keys) << c.command << " " << c.member;
  }
}

}  // namespace
}  // namespace quorvel::test
