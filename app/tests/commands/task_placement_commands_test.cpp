// move_task, delete_tasks and undo_delete through the dispatcher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/changes.hpp"
#include "store/server_ops.hpp"
#include "task_command_fixture.hpp"

using namespace quorvel;
using namespace quorvel::test;
using nlohmann::json;
using tasks_core::EntryState;

namespace {

// parent_line builds a RELATED-TO parent line for seed's extra text. pending counts the entries
// waiting for a push in a copy of the store.
class TaskPlacementCommandTest : public TaskCommandTest {
 protected:
  std::string parent_line(const std::string& uid) { return "RELATED-TO;RELTYPE=PARENT:" + uid + "\r\n"; }
  std::size_t pending() { return tasks_core::pending_count(store_copy()); }
};

}  // namespace

// ---- move_task ----

TEST_F(TaskPlacementCommandTest, MovingIntoTheOwnListChangesNothingButIsStillAnnounced) {
  const std::string a = seed(kWork, "a", "A");
  // Moving a task into the list it is already in answers from 1 to 1 with nothing changed. The
  // revision stays, but the status is still announced once.
  const CommandReply reply = call("move_task", {{"id", a}, {"listId", kWork}});
  ASSERT_TRUE(reply.ok);
  const auto changes = nlohmann::json::parse(reply.body);
  EXPECT_EQ(changes["from"], 1);
  EXPECT_EQ(changes["to"], 1);
  EXPECT_TRUE(changes["tasks"].empty() && changes["removed"].empty());
  EXPECT_EQ(revision(), 1u);
  EXPECT_EQ(announcements(), 1u);
}

TEST_F(TaskPlacementCommandTest, AMovedTreeTakesItsSubtasksFromEveryListAndItsHistory) {
  // The parent's UID has punctuation but no blank, so its moved href keeps the UID as its name.
  const std::string parent = seed(kWork, "abc-1_x.y@z", "Parent");
  const std::string child = seed(kWork, "a b", "Child", parent_line("abc-1_x.y@z"));
  const std::string grandchild = seed(kArchive, "g", "Grandchild", parent_line("a b"));
  // The parent is edited first so that it has history to carry along.
  ok("update_task", {{"id", parent}, {"patch", {{"summary", "Parent 2"}}}});

  // The grandchild sits in the read-only archive list and still moves with the tree. The whole
  // tree takes one revision after the edit's.
  const auto changes = ok("move_task", {{"id", parent}, {"listId", kHome}});
  EXPECT_EQ(changes["to"], 3);  // the edit, then the move; the parent link stays
  const std::string moved = std::string(kHome) + "abc-1_x.y@z.ics";
  EXPECT_EQ(task(moved)->summary, "Parent 2");
  // The history moves to the new key and none is left under the old one.
  EXPECT_EQ(store_copy().history.count(tasks_core::task_key(moved)), 1u);
  EXPECT_EQ(store_copy().history.count(tasks_core::task_key(parent)), 0u);
  // Every original becomes a Deleted tombstone in its old list.
  EXPECT_EQ(entry(parent)->state, EntryState::Deleted);
  EXPECT_EQ(entry(child)->state, EntryState::Deleted);
  EXPECT_EQ(entry(grandchild)->state, EntryState::Deleted);
  // A UID with a blank gets a fresh name; the text keeps its UID.
  const std::string child_href = std::string(kHome) + "5A5A5A5A-5A5A-4A5A-9A5A-5A5A5A5A5A5A.ics";
  ASSERT_TRUE(task(child_href));
  EXPECT_EQ(task(child_href)->uid, "a b");
  EXPECT_EQ(task(child_href)->parent_uid, "abc-1_x.y@z");
  EXPECT_EQ(entry(child_href)->state, EntryState::Created);
  // The child's copy was never pushed, so it has no etag.
  EXPECT_FALSE(entry(child_href)->etag);
  EXPECT_EQ(task(std::string(kHome) + "g.ics")->parent_uid, "a b");
  EXPECT_EQ(changes["tasks"].size(), 3u);  // the moved tasks under their new names
  EXPECT_EQ(changes["removed"].size(), 3u);
  // Six entries wait for a push: three creations in the new list and three deletions in the old
  // ones.
  EXPECT_EQ(changes["pending"], 6);
}

TEST_F(TaskPlacementCommandTest, ASubtaskLosesItsParentOnlyWhereTheParentIsNot) {
  seed(kWork, "p", "Parent");
  seed(kHome, "p2", "Parent elsewhere");
  const std::string child = seed(kWork, "c", "Child", parent_line("p"));
  const std::string other = seed(kWork, "o", "Other child", parent_line("p2"));

  // Its parent "p" stays in Work, so the link is cleared by an extra edit. The move makes revision
  // 2 and the edit makes 3.
  ok("move_task", {{"id", child}, {"listId", kHome}});
  EXPECT_EQ(revision(), 3u);  // the move and the edit that clears the link
  EXPECT_FALSE(task(std::string(kHome) + "c.ics")->parent_uid);
  // "p2" is already in Home, so the link stays and only the move raises the revision.
  ok("move_task", {{"id", other}, {"listId", kHome}});
  EXPECT_EQ(revision(), 4u);
  EXPECT_EQ(task(std::string(kHome) + "o.ics")->parent_uid, "p2");
}

TEST_F(TaskPlacementCommandTest, MovingAwayAndBackBeforeAPushReplacesTheServerCopy) {
  const std::string a = seed(kWork, "a", "A");
  ok("move_task", {{"id", a}, {"listId", kHome}});
  ok("move_task", {{"id", std::string(kHome) + "a.ics"}, {"listId", kWork}});
  // Returning to the original href before any push revives that entry as Modified with its old
  // etag, so the next push replaces the server copy.
  EXPECT_EQ(entry(a)->state, EntryState::Modified);
  EXPECT_EQ(entry(a)->etag, "\"e-a\"");
  // The creation in the other list was never pushed: a tombstone without a tag, nothing to delete.
  EXPECT_EQ(entry(std::string(kHome) + "a.ics")->state, EntryState::Deleted);
  EXPECT_FALSE(entry(std::string(kHome) + "a.ics")->etag);
}

TEST_F(TaskPlacementCommandTest, ARefusedMoveChangesNothingAndAnnouncesNothing) {
  const std::string a = seed(kWork, "a", "A");
  const std::string archived = seed(kArchive, "r", "R");
  const std::string gone = seed(kWork, "gone", "Gone", "", EntryState::Deleted);
  struct Case {
    std::string id;
    std::string list;
    std::string message;
  };
  // The refusals cover a deleted task, an unknown target list, a read-only target and a read-only
  // source.
  const std::vector<Case> cases = {
      {gone, kHome, "This task no longer exists"},
      {a, "/nowhere/", "This list no longer exists"},
      {a, kArchive, "\u201CArchive\u201D is read-only"},
      {archived, kWork, "\u201CArchive\u201D is read-only"},
  };
  const tasks_core::Store before = store_copy();
  for (const Case& c : cases) {
    EXPECT_EQ(call("move_task", {{"id", c.id}, {"listId", c.list}}), (CommandReply{false, c.message})) << c.id;
  }
  EXPECT_EQ(store_copy().entries, before.entries);
  EXPECT_EQ(revision(), before.revision);
  EXPECT_TRUE(events().empty());
}

// ---- delete_tasks and undo_delete ----

TEST_F(TaskPlacementCommandTest, EachCommandTellsItsChangesToEveryWindowBeforeItAnswers) {
  const std::string a = seed(kWork, "a", "A");
  const std::string b = seed(kWork, "b", "B");
  struct Case {
    const char* command;
    json args;
    const char* member;  // the answer's member holding its changes; "" for the answer itself
  };
  // The undo case uses token 1, which the delete_tasks case just before it handed out, so the
  // cases depend on their order.
  const std::vector<Case> cases = {
      {"move_task", {{"id", a}, {"listId", kHome}}, ""},
      {"delete_tasks", {{"ids", {b}}}, "changes"},
      {"undo_delete", {{"token", 1}}, ""},
  };
  for (const Case& c : cases) {
    clear_events();
    const json answer = ok(c.command, c.args);
    // An empty member string means the answer itself holds the changes.
    const json& changes = *c.member == '\0' ? answer : answer[c.member];
    const auto told = events_named("changes");
    ASSERT_EQ(told.size(), 1u) << c.command;
    EXPECT_EQ(told[0].target, "all") << c.command;
    // Both the broadcast and the answer must end at the store's current revision, and they must
    // name the same removed hrefs.
    EXPECT_EQ(told[0].payload["to"], revision()) << c.command;
    EXPECT_EQ(changes["to"], revision()) << c.command;
    EXPECT_EQ(told[0].payload["removed"], changes["removed"]) << c.command;
  }
}

TEST_F(TaskPlacementCommandTest, DeleteAnswersItsTokenBeforeTheChanges) {
  const std::string a = seed(kWork, "a", "Keep me");
  const std::string b = seed(kWork, "b", "Delete me");
  // The seeds count from here on, as a loaded store's tasks do.
  edit([](tasks_core::Store& store) { tasks_core::start_change_log(store); });
  // The token comes before the changes. Only the deletion raises the revision, from 1 to 2, and it
  // leaves one entry pending. The changes also carry every list with its read-only flag.
  EXPECT_EQ(
      call("delete_tasks", {{"ids", {b}}}),
      (CommandReply{
          true,
          R"({"token":1,"changes":{"from":1,"to":2,"tasks":[],"removed":["/dav.php/calendars/alice/work/b.ics"],)"
          R"("lists":[)"
          R"({"id":"/dav.php/calendars/alice/work/","name":"Work","color":null,"order":null,"readOnly":false},)"
          R"({"id":"/dav.php/calendars/alice/home/","name":"Home","color":null,"order":null,"readOnly":false},)"
          R"({"id":"/dav.php/calendars/alice/archive/","name":"Archive","color":null,"order":null,"readOnly":true}],)"
          R"("conflicts":[],"account":null,"lastSync":null,"pending":1}})"}));
}

TEST_F(TaskPlacementCommandTest, DeletingAParentWithItsChildMakesOneBatchThatUndoRestoresOnce) {
  const std::string parent = seed(kWork, "p", "Parent");
  const std::string child = seed(kHome, "c", "Child", parent_line("p"));
  const std::string created = ok("create_task", {{"listId", kWork}, {"task", {{"summary", "New"}}}})["task"]["id"];
  const tasks_core::Store before = store_copy();

  // Three deletions across two lists make one revision and one undo batch of three. Even the
  // never-pushed task appears in "removed".
  const auto deleted = ok("delete_tasks", {{"ids", {child, parent, created}}});
  EXPECT_EQ(deleted["token"], 1);
  EXPECT_EQ(deleted["changes"]["to"], before.revision + 1);
  EXPECT_EQ(deleted["changes"]["tasks"].size(), 0u);
  EXPECT_EQ(deleted["changes"]["removed"].size(), 3u);
  EXPECT_EQ(pending(), 3u);
  EXPECT_EQ(store_copy().undo.at(1).size(), 3u);

  // Undo restores all three in a single revision. The parent returns to Synced with its etag, and
  // the new task returns to Created. The token is then spent, so a second undo is refused.
  const auto restored = ok("undo_delete", {{"token", 1}});
  EXPECT_EQ(restored["to"], before.revision + 2);
  EXPECT_EQ(restored["tasks"].size(), 3u);
  EXPECT_EQ(entry(parent)->state, EntryState::Synced);
  EXPECT_EQ(entry(parent)->etag, "\"e-p\"");
  EXPECT_EQ(entry(created)->state, EntryState::Created);
  EXPECT_EQ(call("undo_delete", {{"token", 1}}), (CommandReply{false, "Nothing to undo"}));
}

TEST_F(TaskPlacementCommandTest, UndoAfterThePushRecreatesTheObject) {
  const std::string a = seed(kWork, "a", "A");
  ok("delete_tasks", {{"ids", {a}}});
  // Erasing the tombstone stands in for the push that deleted it on the server.
  edit([&](tasks_core::Store& store) { store.entries.erase(tasks_core::task_key(a)); });  // as the push does
  ok("undo_delete", {{"token", 1}});
  // With no tombstone left, undo recreates the task as a new, untagged Created object.
  EXPECT_EQ(entry(a)->state, EntryState::Created);
  EXPECT_FALSE(entry(a)->etag);
  EXPECT_EQ(task(a)->summary, "A");
}

TEST_F(TaskPlacementCommandTest, ARefusedDeleteChecksEveryIdFirst) {
  const std::string a = seed(kWork, "a", "A");
  const std::string archived = seed(kArchive, "r", "R");
  const std::string gone = seed(kWork, "gone", "Gone", "", EntryState::Deleted);
  const tasks_core::Store before = store_copy();
  // One bad id refuses the whole batch before anything changes, so the valid "a" stays.
  EXPECT_EQ(call("delete_tasks", {{"ids", {a, gone}}}), (CommandReply{false, "This task no longer exists"}));
  EXPECT_EQ(call("delete_tasks", {{"ids", {a, archived}}}), (CommandReply{false, "\u201CArchive\u201D is read-only"}));
  EXPECT_EQ(call("undo_delete", {{"token", 7}}), (CommandReply{false, "Nothing to undo"}));
  const tasks_core::Store after = store_copy();
  EXPECT_EQ(after.entries, before.entries);
  EXPECT_EQ(after.revision, before.revision);
  // Refused deletions take no token, so the next token is still 1.
  EXPECT_EQ(after.next_undo_token, 1u);
  EXPECT_TRUE(events().empty());
}

TEST_F(TaskPlacementCommandTest, EveryDeletionTakesATokenAndOnlyTheNewest20CanBeUndone) {
  // Even an empty deletion takes a token, raises the revision to 2 and announces once.
  const auto empty = ok("delete_tasks", {{"ids", json::array()}});
  EXPECT_EQ(empty["token"], 1);
  EXPECT_EQ(empty["changes"]["to"], 2);
  EXPECT_EQ(announcements(), 1u);
  for (int i = 2; i <= 21; ++i) EXPECT_EQ(ok("delete_tasks", {{"ids", json::array()}})["token"], i);
  // After 21 deletions only the newest 20 tokens (2 to 21) can still be undone, so token 1 is
  // refused while token 2 works.
  EXPECT_EQ(call("undo_delete", {{"token", 1}}), (CommandReply{false, "Nothing to undo"}));
  EXPECT_TRUE(call("undo_delete", {{"token", 2}}).ok);
}
