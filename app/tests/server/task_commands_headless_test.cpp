// The task commands end to end: quorvel-headless signed in to the Baikal-like server, every change
// checked on the server after its push, and a second client whose edits give conflicts.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "signed_in_headless.hpp"

using namespace quorvel::test;
using nlohmann::json;

namespace {

// Fixture for the end-to-end checks. Its helpers read which objects the server holds in a list and
// create tasks through the headless program.
class TaskCommandsHeadlessTest : public SignedInHeadlessTest {
 protected:
  // A set drops the object texts and ignores order, so a test can compare the server's names
  // directly with the expected ids.
  std::set<std::string> hrefs(const std::string& list) {
    std::set<std::string> out;
    for (const auto& [href, text] : server_objects(list)) out.insert(href);
    return out;
  }
  std::string created(const std::string& list, const json& task) {
    return ok("create_task", {{"listId", list}, {"task", task}})["task"]["id"];
  }
};

}  // namespace

TEST_F(TaskCommandsHeadlessTest, ATaskCreatedInAnyWindowIsAnnouncedToEveryWindowAsChanges) {
  // Turns each event line printed ahead of the answer into "event -> target", so the order and the
  // recipients of the announcements can be compared in one step.
  const auto announced = [](const HeadlessAnswer& answer) {
    std::vector<std::string> events;
    for (const auto& line : answer.before) {
      if (line.contains("event"))
        events.push_back(line["event"].get<std::string>() + " -> " + line["target"].get<std::string>());
    }
    return events;
  };
  // Each creation announces the sync status first and the changes second, both to every window.
  const std::vector<std::string> expected{"sync-status -> all", "changes -> all"};
  for (const char* window : {"main", "quick-add"}) {
    // The third argument names the window the call comes from; both windows must get the same
    // announcements.
    const HeadlessAnswer answer = call("create_task", {{"listId", list_a}, {"task", {{"summary", window}}}}, window);
    ASSERT_TRUE(answer.ok) << answer.error;
    EXPECT_EQ(announced(answer), expected) << window;
    // The last line ahead of the answer carries the changes payload, and its `to` matches the
    // revision the answer reports.
    EXPECT_EQ(answer.before.back()["payload"]["to"], answer.result["revision"]) << window;
    wait_for_push();
  }
  // One object on the server per creation, whichever window made it.
  EXPECT_EQ(hrefs(list_a).size(), 2u);
}

TEST_F(TaskCommandsHeadlessTest, EveryChangeReachesTheServerWithItsPush) {
  // Create.
  const std::string milk = created(list_a, {{"summary", "Buy milk"}});
  wait_for_push();
  auto objects = server_objects(list_a);
  ASSERT_EQ(objects.size(), 1u);
  // On the server, the object's name is the task's id.
  EXPECT_EQ(objects.begin()->first, milk);
  EXPECT_EQ(property(objects[milk], "SUMMARY"), "Buy milk");

  // Edit.
  ok("update_task", {{"id", milk}, {"patch", {{"summary", "Buy oat milk"}, {"priority", 1}}}});
  wait_for_push();
  objects = server_objects(list_a);
  EXPECT_EQ(property(objects[milk], "SUMMARY"), "Buy oat milk");
  // PRIORITY arrives on the server as the text "1".
  EXPECT_EQ(property(objects[milk], "PRIORITY"), "1");

  // Complete a daily task: it moves on to the next day.
  const std::string daily =
      created(list_a, {{"summary", "Water plants"}, {"due", "2030-01-10"}, {"rrule", "FREQ=DAILY"}});
  wait_for_push();
  const auto completed = ok("update_task", {{"id", daily}, {"patch", {{"status", "completed"}}}});
  EXPECT_EQ(completed["advancedTo"], "2030-01-11");
  EXPECT_EQ(completed["task"]["status"], "needs-action");
  wait_for_push();
  objects = server_objects(list_a);
  // The advanced due date is stored on the server as a date value, and the status is reopened.
  EXPECT_EQ(property(objects[daily], "DUE"), "20300111");
  EXPECT_EQ(property(objects[daily], "STATUS"), "NEEDS-ACTION");

  // Move a task with its subtask to the other list.
  const std::string parent = created(list_a, {{"summary", "Trip"}});
  const std::string parent_uid = task_in(snapshot(), parent)["uid"];
  const std::string child = created(list_a, {{"summary", "Pack"}, {"parentUid", parent_uid}});
  wait_for_push();
  EXPECT_EQ(hrefs(list_a), (std::set<std::string>{milk, daily, parent, child}));
  const auto moved = ok("move_task", {{"id", parent}, {"listId", list_b}});
  // The moved parent keeps its UID as its name in the new list.
  const std::string moved_parent = list_b + parent_uid + ".ics";
  ASSERT_FALSE(task_in(moved, moved_parent).is_null()) << moved.dump();
  wait_for_push();
  // The child left list_a together with its parent, without being moved on its own.
  EXPECT_EQ(hrefs(list_a), (std::set<std::string>{milk, daily}));
  objects = server_objects(list_b);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(property(objects[moved_parent], "SUMMARY"), "Trip");
  for (const auto& [href, text] : objects) {
    if (href != moved_parent) {
      EXPECT_EQ(property(text, "SUMMARY"), "Pack");
      // The moved child keeps its link to the parent on the server as RELATED-TO.
      EXPECT_EQ(property(text, "RELATED-TO"), parent_uid);
    }
  }

  // Delete, then undo.
  const auto deleted = ok("delete_tasks", {{"ids", {milk}}});
  EXPECT_TRUE(task_in(deleted["changes"], milk).is_null());
  wait_for_push();
  EXPECT_EQ(hrefs(list_a), (std::set<std::string>{daily}));
  // The undo uses the token from the deletion's answer and brings back the edited text, not the
  // first one.
  const auto restored = ok("undo_delete", {{"token", deleted["token"]}});
  EXPECT_EQ(task_in(restored, milk)["summary"], "Buy oat milk");
  wait_for_push();
  objects = server_objects(list_a);
  EXPECT_EQ(hrefs(list_a), (std::set<std::string>{milk, daily}));
  EXPECT_EQ(property(objects[milk], "SUMMARY"), "Buy oat milk");
}

TEST_F(TaskCommandsHeadlessTest, EachSettlementOfAConflictReachesTheServer) {
  struct Case {
    const char* keep;
    json resolution;
    std::string summary;      // what the server and the snapshot hold afterwards
    std::string description;  // the server's DESCRIPTION afterwards
  };
  // With "mine" only the local text is kept, so the other client's DESCRIPTION is gone. "merge"
  // keeps their text and applies the patch on top.
  const std::vector<Case> cases = {
      {"theirs", {{"keep", "theirs"}}, "Theirs", "Their notes"},
      {"mine", {{"keep", "mine"}}, "Mine", ""},
      {"merge", {{"keep", "merge"}, {"patch", {{"summary", "Merged"}}}}, "Merged", "Their notes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keep);
    // Each case works on its own task and deletes it at the end, so the list is empty once all
    // cases have run.
    const std::string id = created(list_a, {{"summary", std::string("Shared ") + c.keep}});
    wait_for_push();
    // The other client edits the object; then it is edited here too.
    const std::string uid = task_in(snapshot(), id)["uid"];
    // The server copy's ETag makes the other client's PUT conditional; 204 confirms that it
    // replaced the unchanged object.
    const auto server_copy = other->get(id);
    ASSERT_EQ(server_copy.status, 200);
    const auto put = other->send("PUT", id,
                                 "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\nBEGIN:VTODO\r\nUID:" + uid +
                                     "\r\nDTSTAMP:20250301T090000Z\r\nSUMMARY:Theirs\r\nDESCRIPTION:Their notes\r\n"
                                     "END:VTODO\r\nEND:VCALENDAR\r\n",
                                 {"Content-Type: text/calendar; charset=utf-8", "If-Match: " + server_copy.etag});
    ASSERT_EQ(put.status, 204) << put.body;
    // The local edit is pushed against a server object that has changed since the last run; the
    // run that follows has to show exactly one conflict for this task.
    ok("update_task", {{"id", id}, {"patch", {{"summary", "Mine"}}}});
    wait_for_push();
    ASSERT_TRUE(ok("sync_now", json::object())["error"].is_null());
    const auto open = snapshot()["conflicts"];
    ASSERT_EQ(open.size(), 1u) << open.dump();
    EXPECT_EQ(open[0]["id"], id);

    const auto settled = ok("resolve_conflict", {{"id", id}, {"resolution", c.resolution}});
    // The resolve answer itself already reports no open conflicts.
    EXPECT_TRUE(settled["conflicts"].empty());
    wait_for_push();
    EXPECT_EQ(task_in(snapshot(), id)["summary"], c.summary);
    const auto objects = server_objects(list_a);
    ASSERT_EQ(objects.count(id), 1u);
    EXPECT_EQ(property(objects.at(id), "SUMMARY"), c.summary);
    EXPECT_EQ(property(objects.at(id), "DESCRIPTION"), c.description);
    // A run afterwards finds the two sides agreeing.
    const auto run = ok("sync_now", json::object());
    // A further run finds nothing to conflict over: the server and the store agree after the
    // settlement.
    EXPECT_TRUE(run["changes"]["conflicts"].empty());
    EXPECT_EQ(task_in(snapshot(), id)["summary"], c.summary);
    ok("delete_tasks", {{"ids", {id}}});
    wait_for_push();
  }
  // Every case deleted its task, so no object is left in list_a.
  EXPECT_TRUE(hrefs(list_a).empty());
}
