// resolve_conflict through the dispatcher.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "task_command_fixture.hpp"

using namespace quorvel;
using namespace quorvel::test;
using nlohmann::json;
using tasks_core::EntryState;
using ::testing::HasSubstr;

namespace {

// Adds helpers over TaskCommandTest that plant conflicts straight into the store and check for
// them.
class ConflictCommandTest : public TaskCommandTest {
 protected:
  // A conflict under the href: the refused local text (none for a refused deletion).
  void add_conflict(const std::string& href, const char* list, std::optional<std::string> local,
                    bool awaiting = false) {
    // The conflict is filed under task_key(href). remote_deleted is derived from whether the store
    // holds an entry for that key. So a conflict planted for an href that was never seeded stands
    // for a deletion on the server.
    edit([&](tasks_core::Store& store) {
      tasks_core::Conflict conflict;
      conflict.href = href;
      conflict.list_id = list;
      conflict.at = "2025-03-01T08:00:00Z";
      conflict.local = std::move(local);
      conflict.remote_deleted = !store.entries.count(tasks_core::task_key(href));
      conflict.awaiting = awaiting;
      store.conflicts[tasks_core::task_key(href)] = std::move(conflict);
    });
  }
  bool has_conflict(const std::string& href) { return store_copy().conflicts.count(tasks_core::task_key(href)) != 0; }
  CommandReply resolve(const std::string& href, const json& resolution) {
    // Returns the raw reply, so the refusal tests can compare failures word for word.
    return call("resolve_conflict", {{"id", href}, {"resolution", resolution}});
  }
};

}  // namespace

// Keeping theirs leaves the server's entry exactly as seeded and settles with one announcement. A
// second settlement of the same href is refused and announces nothing more.
TEST_F(ConflictCommandTest, KeepingTheirsDropsTheConflictOnlyOnce) {
  const std::string a = seed(kWork, "a", "Theirs");
  add_conflict(a, kWork, todo_text("a", "Mine"));
  const tasks_core::Entry server_copy = *entry(a);

  // A patch of the wrong type beside keep theirs does not make the call fail.
  const auto changes = ok("resolve_conflict", {{"id", a}, {"resolution", {{"keep", "theirs"}, {"patch", 5}}}});
  EXPECT_EQ(changes["to"], 2);
  EXPECT_EQ(changes["conflicts"].size(), 0u);
  EXPECT_EQ(*entry(a), server_copy);
  EXPECT_EQ(announcements(), 1u);
  EXPECT_EQ(resolve(a, {{"keep", "theirs"}}), (CommandReply{false, "This conflict was already settled"}));
  EXPECT_EQ(announcements(), 1u);
}

// Keeping mine stores the refused local text as the entry's text, marked Modified. It keeps the
// server's etag, so the upload is tied to the server's current version.
TEST_F(ConflictCommandTest, KeepingMineOverTheServersChangeSendsOursUnderItsTag) {
  const std::string a = seed(kWork, "a", "Theirs");
  add_conflict(a, kWork, todo_text("a", "Mine"));
  // The patch is not applied when mine is kept: the summary stays "Mine".
  const auto changes =
      ok("resolve_conflict", {{"id", a}, {"resolution", {{"keep", "mine"}, {"patch", {{"summary", "not read"}}}}}});
  EXPECT_EQ(changes["to"], 2);
  EXPECT_EQ(task(a)->summary, "Mine");
  EXPECT_EQ(entry(a)->state, EntryState::Modified);
  EXPECT_EQ(entry(a)->etag, "\"e-a\"");
  EXPECT_EQ(entry(a)->ics, todo_text("a", "Mine"));
  // The history has two versions: this device's, first, and the earlier one.
  const auto history = ok("task_history", {{"id", a}});
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0]["source"], "here");
  EXPECT_EQ(history[1]["source"], "earlier");
}

// No entry is seeded, so the planted conflict records a deletion on the server. Keeping mine
// recreates the task as Created, with no etag.
TEST_F(ConflictCommandTest, KeepingMineOverTheServersDeletionCreatesTheObjectAgain) {
  const std::string a = std::string(kWork) + "a.ics";
  add_conflict(a, kWork, todo_text("a", "Mine"));
  ok("resolve_conflict", {{"id", a}, {"resolution", {{"keep", "mine"}}}});
  EXPECT_EQ(entry(a)->state, EntryState::Created);
  EXPECT_FALSE(entry(a)->etag);
  EXPECT_EQ(task(a)->summary, "Mine");
  EXPECT_FALSE(has_conflict(a));
}

// A conflict with no local text means the refused change was a deletion. Keeping mine removes the
// task and its subtask, even though the subtask sits in another list.
TEST_F(ConflictCommandTest, KeepingMyDeletionDeletesTheTaskWithItsSubtasks) {
  const std::string a = seed(kWork, "a", "Theirs");
  const std::string child = seed(kHome, "c", "Child", "RELATED-TO:a\r\n");
  add_conflict(a, kWork, std::nullopt);
  const auto changes = ok("resolve_conflict", {{"id", a}, {"resolution", {{"keep", "mine"}}}});
  EXPECT_EQ(changes["to"], 2);
  EXPECT_EQ(changes["tasks"].size(), 0u);
  // The removed ids are sorted on both sides because their order is not fixed.
  auto removed = changes["removed"].get<std::vector<std::string>>();
  std::vector<std::string> gone{a, child};
  std::sort(removed.begin(), removed.end());
  std::sort(gone.begin(), gone.end());
  EXPECT_EQ(removed, gone);
  EXPECT_EQ(entry(a)->state, EntryState::Deleted);
  EXPECT_EQ(entry(child)->state, EntryState::Deleted);
  EXPECT_FALSE(has_conflict(a));
  const tasks_core::Store store = store_copy();
  EXPECT_EQ(store.undo.size(), 1u);  // a batch no token reaches, counted towards the 20
  EXPECT_EQ(store.next_undo_token, 2u);
}

// A merge applies the patch on top of the server's copy. The null description clears it, and the
// priority untouched by the patch stays the server's 5. The server's etag is kept for the upload.
TEST_F(ConflictCommandTest, AMergeEditsTheServersCopy) {
  const std::string a = seed(kWork, "a", "Theirs", "DESCRIPTION:Their notes\r\nPRIORITY:5\r\n");
  add_conflict(a, kWork, todo_text("a", "Mine"), true);  // awaiting conflicts can be settled too
  const auto changes =
      ok("resolve_conflict",
         {{"id", a}, {"resolution", {{"keep", "merge"}, {"patch", {{"description", nullptr}, {"summary", "Both"}}}}}});
  EXPECT_EQ(changes["to"], 3);  // the edit and the settlement
  EXPECT_EQ(task(a)->summary, "Both");
  EXPECT_EQ(task(a)->description, "");
  EXPECT_EQ(task(a)->priority, 5);
  EXPECT_EQ(entry(a)->ics.find("DESCRIPTION"), std::string::npos);
  EXPECT_EQ(entry(a)->state, EntryState::Modified);
  EXPECT_EQ(entry(a)->etag, "\"e-a\"");
  EXPECT_FALSE(has_conflict(a));
}

// Each refused settlement below must leave conflicts, entries, revision and undo as they were, and
// send no event.
TEST_F(ConflictCommandTest, ARefusedSettlementKeepsTheConflictAndAnnouncesNothing) {
  const std::string archived = seed(kArchive, "r", "Theirs");
  add_conflict(archived, kArchive, todo_text("r", "Mine"));
  const std::string gone_list = std::string("/gone/") + "g.ics";
  add_conflict(gone_list, "/gone/", todo_text("g", "Mine"));
  const std::string deleted_there = std::string(kArchive) + "d.ics";
  add_conflict(deleted_there, kArchive, std::nullopt);
  const std::string mine_deleted = seed(kArchive, "m", "Theirs");
  add_conflict(mine_deleted, kArchive, std::nullopt);
  const std::string a = seed(kWork, "a", "Theirs");
  add_conflict(a, kWork, todo_text("a", "Mine"));

  struct Case {
    std::string id;
    json resolution;
    std::string message;
  };
  // Keeping mine is refused in a read-only list, whether the kept side is text or a deletion. It
  // is also refused when the list is gone. A merge with a bad date fails inside the patch, and an
  // href without a conflict reports that the conflict was already settled.
  const std::vector<Case> cases = {
      {archived, {{"keep", "mine"}}, "\u201CArchive\u201D is read-only"},
      {archived, {{"keep", "merge"}, {"patch", json::object()}}, "\u201CArchive\u201D is read-only"},
      {gone_list, {{"keep", "mine"}}, "This list no longer exists"},
      {mine_deleted, {{"keep", "mine"}}, "\u201CArchive\u201D is read-only"},
      {a, {{"keep", "merge"}, {"patch", {{"due", "x"}}}}, "invalid date 'x'"},
      {std::string(kWork) + "none.ics", {{"keep", "theirs"}}, "This conflict was already settled"},
  };
  const tasks_core::Store before = store_copy();
  for (const Case& c : cases) EXPECT_EQ(resolve(c.id, c.resolution), (CommandReply{false, c.message})) << c.id;

  // Refused by the argument reader before the store is reached.
  const std::vector<std::pair<json, std::string>> unreadable = {
      {{{"keep", "merge"}}, "missing field `patch` for keep: merge"},
      {{{"keep", "both"}}, "unknown variant `both`, expected one of `theirs`, `mine`, `merge`"},
      {{{"patch", json::object()}}, "missing field `keep`"},
      {"theirs", "expected an object with keep: mine, theirs or merge"},
  };
  // Only a substring is checked, since the reader may add more text around these messages.
  for (const auto& [resolution, message] : unreadable) {
    const CommandReply reply = resolve(a, resolution);
    EXPECT_FALSE(reply.ok);
    EXPECT_THAT(reply.body, HasSubstr(message));
  }
  const tasks_core::Store after = store_copy();
  EXPECT_EQ(after.conflicts, before.conflicts);
  EXPECT_EQ(after.entries, before.entries);
  EXPECT_EQ(after.revision, before.revision);
  EXPECT_TRUE(after.undo.empty());
  EXPECT_TRUE(events().empty());

  // Deleted on both sides: nothing to do but drop the conflict, whatever the list.
  ok("resolve_conflict", {{"id", deleted_there}, {"resolution", {{"keep", "mine"}}}});
  // With no entry and no local text, keeping mine only drops the conflict, even in the read-only
  // Archive.
  EXPECT_FALSE(has_conflict(deleted_there));
}
