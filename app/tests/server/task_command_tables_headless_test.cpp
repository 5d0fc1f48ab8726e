// One table per task command, run through quorvel-headless signed in to the Baikal-like server: what
// each call answers, and that a refused call changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "signed_in_headless.hpp"

using namespace quorvel::test;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// One call and what it must give: an error text (and the snapshot unchanged), or a result that
// `check` looks at (given the revision before the call).
struct Row {
  const char* what;
  std::string command;
  json args;
  std::string error;
  // Rows that expect an error check nothing more.
  std::function<void(const ordered_json& result, std::uint64_t revision_before)> check{};
};

// Fixture for the tables: beyond the signed-in session, its helpers set up tasks in a given state
// (created, created then deleted, or put on the server by the other client) and read one task back
// from the snapshot.
class TaskCommandTablesTest : public SignedInHeadlessTest {
 protected:
  // Each row runs against a fresh reading of the snapshot. A refused row must leave the snapshot
  // text byte for byte the same and announce no event. An accepted row hands its result to
  // `check`, along with the revision read before the call.
  void run_table(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      const std::string before = snapshot_text();
      // The revision before the call lets checks state exact steps; for example, one creation must
      // answer `rev + 1`.
      const std::uint64_t revision = ordered_json::parse(before)["revision"];
      const HeadlessAnswer answer = call(row.command, row.args);
      if (!row.error.empty()) {
        EXPECT_FALSE(answer.ok) << answer.result.dump();
        EXPECT_EQ(answer.error, row.error);
        // Comparing the whole text catches any change at all, including a bumped revision, a
        // queued write or a partial edit from a batch.
        EXPECT_EQ(snapshot_text(), before);
        // `answer.before` holds the lines the headless driver printed ahead of the answer, so an
        // `event` line there would mean the refused call still announced a change.
        for (const auto& line : answer.before) EXPECT_FALSE(line.contains("event")) << line.dump();
      } else {
        // An ASSERT here leaves `run_table` altogether, so one failed call ends the rest of the
        // table rather than running `check` on an error answer.
        ASSERT_TRUE(answer.ok) << answer.error;
        row.check(answer.result, revision);
        // Every change is followed by its push; the next row starts once it has ended.
        if (row.command != "task_history") wait_for_push();
      }
    }
  }

  // Creates a task and answers its id, which (as the CreateTask table shows) is the list id
  // followed by a 36-character UUID and ".ics".
  std::string created(const std::string& list, const json& task) {
    return ok("create_task", {{"listId", list}, {"task", task}})["task"]["id"];
  }
  // Gives an id that no longer exists, so tables can check the "no longer exists" refusals. It
  // does not wait for the push; each test calls `wait_for_push` after its setup.
  std::string deleted_task(const std::string& list) {
    const std::string id = created(list, {{"summary", "Gone"}});
    ok("delete_tasks", {{"ids", {id}}});
    return id;
  }
  // A task put on the server by the other client and fetched by a run; answers its id.
  std::string from_server(const std::string& list, const std::string& name, const std::string& uid,
                          const std::string& summary) {
    // The object's name is chosen here, not by the program, so it can differ from the UID. The
    // href is also the id the task gets in the store.
    const std::string href = list + name + ".ics";
    // The UID goes into the calendar text as given, so tables can try UIDs that do or do not make
    // a usable file name.
    const auto put = other->put(
        href, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\nBEGIN:VTODO\r\nUID:" + uid +
                  "\r\nDTSTAMP:20250301T090000Z\r\nSUMMARY:" + summary + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    // 201 confirms the server stored a new object rather than replacing one.
    EXPECT_EQ(put.status, 201) << put.body;
    // The run fetches the object into the store; a null `error` means it finished without failing.
    EXPECT_TRUE(ok("sync_now", json::object())["error"].is_null());
    return href;
  }
  ordered_json task(const std::string& id) { return task_in(snapshot(), id); }
};

// Checks the 8-4-4-4-12 uppercase hex form, 36 characters in all, with a version digit of 4 and a
// variant digit of 8, 9, A or B.
bool is_upper_uuid(const std::string& text) {
  static const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  return std::regex_match(text, uuid);
}

}  // namespace

TEST_F(TaskCommandTablesTest, CreateTask) {
  // The "blank title, unknown list" row is refused for its title, so the title is checked before
  // the list. The "unreadable due" row uses 30 February, a date that does not exist.
  run_table({
      {"blanks trimmed",
       "create_task",
       {{"listId", list_a}, {"task", {{"summary", "  Buy milk \t"}}}},
       "",
       [&](const ordered_json& r, std::uint64_t rev) {
         const std::string id = r["task"]["id"];
         EXPECT_EQ(r["task"]["summary"], "Buy milk");
         // `rfind(list_a, 0) == 0` is a prefix test: the id starts with the list id.
         EXPECT_EQ(id.rfind(list_a, 0), 0u);
         EXPECT_TRUE(is_upper_uuid(id.substr(list_a.size(), 36))) << id;
         EXPECT_EQ(id.substr(list_a.size() + 36), ".ics");
         // The UID equals the UUID part of the id, so a created task is named after its own UID.
         EXPECT_EQ(r["task"]["uid"], id.substr(list_a.size(), 36));
         EXPECT_EQ(r["task"]["pending"], true);
         EXPECT_TRUE(r["advancedTo"].is_null());
         // One creation advances the revision by exactly one.
         EXPECT_EQ(r["revision"], rev + 1);
       }},
      {"blank title, unknown list",
       "create_task",
       {{"listId", "/nowhere/"}, {"task", {{"summary", " \t\n"}}}},
       "A task needs a title"},
      {"no title", "create_task", {{"listId", list_a}, {"task", json::object()}}, "A task needs a title"},
      {"unknown list",
       "create_task",
       {{"listId", "/nowhere/"}, {"task", {{"summary", "x"}}}},
       "This list no longer exists"},
      {"unreadable due",
       "create_task",
       {{"listId", list_a}, {"task", {{"summary", "x"}, {"due", "2024-02-30"}}}},
       "invalid date '2024-02-30'"},
  });
}

TEST_F(TaskCommandTablesTest, UpdateTask) {
  const std::string daily = created(list_a, {{"summary", "Daily"}, {"due", "2030-01-10"}, {"rrule", "FREQ=DAILY"}});
  const std::string once = created(list_a, {{"summary", "Once"}, {"due", "2030-01-10"}});
  const std::string gone = deleted_task(list_a);
  // Waiting here keeps the setup's push from overlapping the first row.
  wait_for_push();
  run_table({
      {"a daily task completed",
       "update_task",
       {{"id", daily}, {"patch", {{"status", "completed"}}}},
       "",
       [](const ordered_json& r, std::uint64_t rev) {
         // Completing a daily task due 2030-01-10 moves it to 2030-01-11 and reopens it, instead
         // of leaving it completed.
         EXPECT_EQ(r["advancedTo"], "2030-01-11");
         EXPECT_EQ(r["task"]["due"], "2030-01-11");
         EXPECT_EQ(r["task"]["status"], "needs-action");
         EXPECT_EQ(r["revision"], rev + 1);
       }},
      {"a task without a rule completed",
       "update_task",
       {{"id", once}, {"patch", {{"status", "completed"}}}},
       "",
       [](const ordered_json& r, std::uint64_t) {
         // Without a recurrence rule nothing advances, and the completion stands.
         EXPECT_TRUE(r["advancedTo"].is_null());
         EXPECT_EQ(r["task"]["status"], "completed");
       }},
      {"a deleted task", "update_task", {{"id", gone}, {"patch", {{"summary", "x"}}}}, "This task no longer exists"},
      {"an unreadable start",
       "update_task",
       {{"id", once}, {"patch", {{"start", "tomorrow"}}}},
       "invalid date 'tomorrow'"},
      {"an empty patch on a synced task",
       "update_task",
       {{"id", daily}, {"patch", json::object()}},
       "",
       [](const ordered_json& r, std::uint64_t rev) {
         // An empty patch still counts as an edit: the revision moves and the task is queued for
         // the server again.
         EXPECT_EQ(r["revision"], rev + 1);
         EXPECT_EQ(r["task"]["pending"], true);
       }},
  });
}

TEST_F(TaskCommandTablesTest, UpdateTasks) {
  const std::string a = created(list_a, {{"summary", "A"}});
  const std::string b = created(list_a, {{"summary", "B"}});
  const std::string c = created(list_b, {{"summary", "C"}});
  const std::string gone = deleted_task(list_a);
  wait_for_push();
  auto update = [](const std::string& id, json patch) { return json{{"id", id}, {"patch", std::move(patch)}}; };
  // The two refused rows show that a batch is all or nothing: `run_table` finds the snapshot
  // unchanged even though the valid patches on `a` and `b` came before the bad one.
  run_table({
      {"the third deleted",
       "update_tasks",
       {{"updates",
         {update(a, {{"summary", "A1"}}), update(b, {{"summary", "B1"}}), update(gone, {{"summary", "x"}})}}},
       "This task no longer exists"},
      {"the second with an unreadable due: none applied",
       "update_tasks",
       {{"updates", {update(a, {{"summary", "A1"}}), update(b, {{"due", "x"}}), update(c, {{"summary", "C1"}})}}},
       "invalid date 'x'"},
      {"none",
       "update_tasks",
       {{"updates", json::array()}},
       "",
       [&](const ordered_json& r, std::uint64_t rev) {
         // An empty batch answers a change set from `rev` to `rev`, with no tasks and no removals.
         EXPECT_EQ(r["to"], rev);
         EXPECT_EQ(r["from"], rev);
         EXPECT_TRUE(r["tasks"].empty() && r["removed"].empty());
       }},
      {"three, one task twice",
       "update_tasks",
       {{"updates",
         {update(a, {{"summary", "A1"}}), update(c, {{"priority", 2}}), update(a, {{"due", "2030-02-01"}})}}},
       "",
       [&](const ordered_json& r, std::uint64_t rev) {
         // Each update counts as one revision even when the same task is patched twice, and both
         // of `a`'s patches hold in the result.
         EXPECT_EQ(r["to"], rev + 3);
         EXPECT_EQ(task_in(r, a)["summary"], "A1");
         EXPECT_EQ(task_in(r, a)["due"], "2030-02-01");
         EXPECT_EQ(task_in(r, c)["priority"], 2);
       }},
  });
}

TEST_F(TaskCommandTablesTest, TaskHistory) {
  const std::string a = created(list_a, {{"summary", "Draft"}});
  ok("update_task", {{"id", a}, {"patch", {{"summary", "Final"}}}});
  wait_for_push();
  // For `task_history`, `run_table` does not wait for a push, since reading history changes
  // nothing. An unknown id answers an empty array, not an error.
  run_table({
      {"an edit right after the creation",
       "task_history",
       {{"id", a}},
       "",
       [](const ordered_json& r, std::uint64_t) {
         // The rename came before the creation was pushed, so it is folded into one "created"
         // entry that already holds "Final".
         ASSERT_EQ(r.size(), 1u);
         EXPECT_EQ(r[0]["source"], "created");
         EXPECT_EQ(r[0]["task"]["summary"], "Final");
       }},
      {"an unknown id",
       "task_history",
       {{"id", list_a + "nothing.ics"}},
       "",
       [](const ordered_json& r, std::uint64_t) { EXPECT_EQ(r, ordered_json::array()); }},
  });
}

TEST_F(TaskCommandTablesTest, MoveTask) {
  const std::string safe = from_server(list_a, "safe", "abc-1_x.y@z", "Safe name");
  const std::string blank = from_server(list_a, "blank", "a b", "Blank in the UID");
  const std::string parent = created(list_a, {{"summary", "Parent"}});
  // The child is linked through the parent's UID, read back from the snapshot because `created`
  // answers only the id.
  const std::string child = created(list_a, {{"summary", "Child"}, {"parentUid", task(parent)["uid"]}});
  const std::string gone = deleted_task(list_a);
  wait_for_push();
  // Moving a task into the list it is already in changes nothing, so the change set ends at the
  // revision it started from.
  run_table({
      {"into its own list",
       "move_task",
       {{"id", parent}, {"listId", list_a}},
       "",
       [](const ordered_json& r, std::uint64_t rev) { EXPECT_EQ(r["to"], rev); }},
      {"a subtask without its parent",
       "move_task",
       {{"id", child}, {"listId", list_b}},
       "",
       [&](const ordered_json& r, std::uint64_t rev) {
         // Moving the child alone takes two revisions. Its old id disappears, and it reappears in
         // list_b with its parent link cleared.
         EXPECT_EQ(r["to"], rev + 2);
         const std::string uid = task(parent)["uid"];
         EXPECT_TRUE(task_in(r, child).is_null());
         bool found = false;
         for (const auto& t : r["tasks"]) {
           if (t["summary"] == "Child") {
             found = true;
             EXPECT_EQ(t["listId"], list_b);
             EXPECT_TRUE(t["parentUid"].is_null());
           }
         }
         EXPECT_TRUE(found);
       }},
      {"a UID fit for a name",
       "move_task",
       {{"id", safe}, {"listId", list_b}},
       "",
       [&](const ordered_json& r, std::uint64_t) {
         // A UID that works as a file name is kept as the new name: `list_b` + "abc-1_x.y@z" +
         // ".ics".
         EXPECT_EQ(task_in(r, list_b + "abc-1_x.y@z.ics")["uid"], "abc-1_x.y@z");
       }},
      {"a UID with a blank",
       "move_task",
       {{"id", blank}, {"listId", list_b}},
       "",
       [&](const ordered_json& r, std::uint64_t) {
         // A UID with a blank gets a fresh UUID name in `list_b`, while the UID itself stays "a
         // b".
         for (const auto& t : r["tasks"]) {
           if (t["uid"] != "a b") continue;
           const std::string id = t["id"];
           EXPECT_EQ(id.rfind(list_b, 0), 0u);
           EXPECT_TRUE(is_upper_uuid(id.substr(list_b.size(), 36))) << id;
         }
       }},
      {"into a list that is not there",
       "move_task",
       {{"id", parent}, {"listId", "/nowhere/"}},
       "This list no longer exists"},
      {"a deleted task", "move_task", {{"id", gone}, {"listId", list_b}}, "This task no longer exists"},
  });
}

TEST_F(TaskCommandTablesTest, DeleteAndUndo) {
  const std::string parent = created(list_a, {{"summary", "Parent"}});
  const std::string child = created(list_b, {{"summary", "Child"}, {"parentUid", task(parent)["uid"]}});
  const std::string gone = deleted_task(list_a);
  wait_for_push();
  // The first row is refused as a whole, so `parent` survives even though it was listed next to a
  // deleted id.
  run_table({
      {"a deleted task among others", "delete_tasks", {{"ids", {parent, gone}}}, "This task no longer exists"},
      {"a parent and its child",
       "delete_tasks",
       {{"ids", {parent, child}}},
       "",
       [](const ordered_json& r, std::uint64_t rev) {
         // The deletion inside `deleted_task` took token 1, so this one gets 2 and the empty
         // deletion below gets 3. Both tasks go in one revision, and two deletions wait to be
         // pushed.
         EXPECT_EQ(r["token"], 2);
         EXPECT_EQ(r["changes"]["to"], rev + 1);
         EXPECT_EQ(r["changes"]["pending"], 2);
         EXPECT_TRUE(r["changes"]["tasks"].empty());
       }},
      {"nothing",
       "delete_tasks",
       {{"ids", json::array()}},
       "",
       [](const ordered_json& r, std::uint64_t rev) {
         // Deleting nothing still gets a token and still advances the revision.
         EXPECT_EQ(r["token"], 3);
         EXPECT_EQ(r["changes"]["to"], rev + 1);
       }},
      {"undo",
       "undo_delete",
       {{"token", 2}},
       "",
       [&](const ordered_json& r, std::uint64_t rev) {
         // Undoing token 2 brings back both the parent and the child in a single revision.
         EXPECT_EQ(r["to"], rev + 1);
         EXPECT_EQ(task_in(r, parent)["summary"], "Parent");
         EXPECT_EQ(task_in(r, child)["summary"], "Child");
       }},
      {"the same undo again", "undo_delete", {{"token", 2}}, "Nothing to undo"},
      {"a token never given", "undo_delete", {{"token", 99}}, "Nothing to undo"},
  });
}

// A task that was only created and pushed has no open conflict, so resolving it is refused as
// already settled.
TEST_F(TaskCommandTablesTest, ResolveConflict) {
  const std::string a = created(list_a, {{"summary", "A"}});
  wait_for_push();
  run_table({
      {"no conflict",
       "resolve_conflict",
       {{"id", a}, {"resolution", {{"keep", "theirs"}}}},
       "This conflict was already settled"},
  });
  // Refused by the argument reader, before the store is reached.
  const std::vector<std::pair<std::string, std::string>> unreadable = {
      {R"({"keep":"both"})", "unknown variant `both`, expected one of `theirs`, `mine`, `merge`"},
      {R"({"keep":"merge"})", "missing field `patch` for keep: merge"},
      {R"({"patch":{}})", "missing field `keep`"},
      {R"("theirs")", "expected an object with keep: mine, theirs or merge"},
      {R"({"keep":"theirs","keep":"mine"})", "duplicate field `keep`"},
      {R"({"keep":"merge","patch":{},"patch":{}})", "duplicate field `patch`"},
  };
  // One snapshot covers every malformed call below; none of them may change it.
  const std::string before = snapshot_text();
  for (const auto& [resolution, message] : unreadable) {
    const std::string line =
        driver->call("resolve_conflict", R"({"id":)" + json(a).dump() + R"(,"resolution":)" + resolution + "}");
    const ordered_json answer = ordered_json::parse(line);
    ASSERT_TRUE(answer.contains("error")) << line;
    // The expected message only has to appear inside the error text, not match all of it.
    EXPECT_NE(answer["error"].get<std::string>().find(message), std::string::npos) << line;
  }
  EXPECT_EQ(snapshot_text(), before);
}
