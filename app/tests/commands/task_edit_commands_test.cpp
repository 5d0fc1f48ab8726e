// create_task, update_task, update_tasks and task_history through the dispatcher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/snapshot.hpp"
#include "task_command_fixture.hpp"

using namespace quorvel;
using namespace quorvel::test;
using nlohmann::json;
using std::chrono::seconds;

namespace {

// The UID the fixture's random source yields first. The first task a test creates gets it, and its
// href is the list id, then this UID, then ".ics".
constexpr const char* kUid = "5A5A5A5A-5A5A-4A5A-9A5A-5A5A5A5A5A5A";

class TaskEditCommandTest : public TaskCommandTest {};

}  // namespace

// ---- create_task ----

TEST_F(TaskEditCommandTest, CreateAnswersTheNewTaskWithItsRevision) {
  // The summary's surrounding spaces and tab are trimmed. Revision 2 follows from the fixture
  // store starting at 1 and the create raising it by one. "pending" is true because the entry is
  // not yet pushed. Both timestamps are the pinned clock time, and "advancedTo" is null for a
  // create.
  const CommandReply reply = call("create_task", {{"listId", kWork}, {"task", {{"summary", "  Buy milk \t"}}}});
  EXPECT_EQ(reply,
            (CommandReply{true, std::string(R"({"task":{"id":"/dav.php/calendars/alice/work/)") + kUid +
                                    R"(.ics","uid":")" + kUid +
                                    R"(","listId":"/dav.php/calendars/alice/work/","summary":"Buy milk",)"
                                    R"("description":"","status":"needs-action","completed":false,)"
                                    R"("completedAt":null,"priority":0,"due":null,"start":null,"categories":[],)"
                                    R"("parentUid":null,"rrule":null,"created":"2025-03-01T08:15:00Z",)"
                                    R"("modified":"2025-03-01T08:15:00Z","sortOrder":null,"reminders":[],)"
                                    R"("planned":null,"plannedMinutes":null,"snoozedUntil":null,"pending":true},)"
                                    R"("revision":2,"advancedTo":null})"}));
  EXPECT_EQ(revision(), 2u);
  // A new task is stored in the Created state until a synchronisation pushes it.
  EXPECT_EQ(entry(std::string(kWork) + kUid + ".ics")->state, tasks_core::EntryState::Created);
}

TEST_F(TaskEditCommandTest, CreateTrimsEveryUnicodeBlankFromBothEnds) {
  // Trimming covers Unicode blanks at both ends: no-break space, ideographic space, line and
  // paragraph separators, and NEL. An em space inside the text is kept.
  const auto answer =
      ok("create_task", {{"listId", kHome}, {"task", {{"summary", "\u00a0\u3000\u2028Buy \u2003 milk\u0085 \u2029"}}}});
  EXPECT_EQ(answer["task"]["summary"], "Buy \u2003 milk");
}

// A create sends one "changes" event ending at the answer's revision, together with one
// sync-status announcement.
TEST_F(TaskEditCommandTest, ACreatedOrEditedTaskIsAnnouncedToEveryWindowAsChanges) {
  const auto first = ok("create_task", {{"listId", kWork}, {"task", {{"summary", "From main"}}}}, "main");
  const auto after_first = events_named("changes");
  ASSERT_EQ(after_first.size(), 1u);
  EXPECT_EQ(after_first[0].payload["to"], first["revision"]);
  EXPECT_EQ(announcements(), 1u);

  // Clears the fake shell's recorded calls, so only the next command's events are counted.
  clear_events();
  const auto answer = ok("create_task", {{"listId", kWork}, {"task", {{"summary", "Quick"}}}}, "quick-add");
  const auto sent = events();
  // Exactly two events, status first and then changes. The changes event goes to "all" even though
  // the call came from the "quick-add" window.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].name, "sync-status");
  EXPECT_EQ(sent[1].name, "changes");
  EXPECT_EQ(sent[1].target, "all");
  // Each event follows on from the one before: it tells of the new task only.
  EXPECT_EQ(sent[1].payload["from"], first["revision"]);
  EXPECT_EQ(sent[1].payload["to"], answer["revision"]);
  ASSERT_EQ(sent[1].payload["tasks"].size(), 1u);
  EXPECT_EQ(sent[1].payload["tasks"][0]["summary"], "Quick");

  clear_events();
  // An update behaves the same way: one changes event running from the create's revision to the
  // edit's, carrying the new summary.
  const auto edited = ok("update_task", {{"id", answer["task"]["id"]}, {"patch", {{"summary", "Quicker"}}}}, "main");
  const auto after_edit = events_named("changes");
  ASSERT_EQ(after_edit.size(), 1u);
  EXPECT_EQ(after_edit[0].payload["from"], answer["revision"]);
  EXPECT_EQ(after_edit[0].payload["to"], edited["revision"]);
  EXPECT_EQ(after_edit[0].payload["tasks"][0]["summary"], "Quicker");
}

TEST_F(TaskEditCommandTest, ARefusedCreateChangesNothingAndAnnouncesNothing) {
  struct Case {
    const char* list;
    json task;
    std::string message;
  };
  // The first case pairs a blank-only title with an unknown list and expects the title message, so
  // the title is checked before the list. List ids match exactly, so "Work" in another case is
  // unknown. A read-only list is named in curly quotes, and an impossible date is refused with the
  // date reader's message.
  const std::vector<Case> cases = {
      {"/nowhere/", {{"summary", " \t\r\n\u3000"}}, "A task needs a title"},
      {kWork, json::object(), "A task needs a title"},
      {"/nowhere/", {{"summary", "x"}}, "This list no longer exists"},
      {"/dav.php/calendars/alice/Work/", {{"summary", "x"}}, "This list no longer exists"},
      {kArchive, {{"summary", "x"}}, "\u201CArchive\u201D is read-only"},
      {kWork, {{"summary", "x"}, {"due", "2024-02-30"}}, "invalid date '2024-02-30'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call("create_task", {{"listId", c.list}, {"task", c.task}}), (CommandReply{false, c.message})) << c.task;
  }
  // After every refusal the store is as the fixture built it: no entries, revision still 1, not
  // dirty, and no events sent.
  const tasks_core::Store store = store_copy();
  EXPECT_TRUE(store.entries.empty());
  EXPECT_EQ(store.revision, 1u);
  EXPECT_FALSE(store.dirty);
  EXPECT_TRUE(events().empty());
}

// ---- update_task ----

TEST_F(TaskEditCommandTest, UpdateAnswersTheNextDueOnlyWhenARepeatingTaskMovedOn) {
  // Three tasks due the same day: a daily repeating one, a one-off, and a repeating one whose
  // COUNT=1 allows a single occurrence.
  const std::string daily = seed(kWork, "daily", "Water plants", "DUE;VALUE=DATE:20250301\r\nRRULE:FREQ=DAILY\r\n");
  const std::string once = seed(kWork, "once", "Post letter", "DUE;VALUE=DATE:20250301\r\n");
  const std::string last = seed(kWork, "last", "Last time", "DUE;VALUE=DATE:20250301\r\nRRULE:FREQ=DAILY;COUNT=1\r\n");
  struct Case {
    std::string href;
    json advanced_to;
    std::string status;
  };
  const std::vector<Case> cases = {
      {daily, "2025-03-02", "needs-action"},
      {once, nullptr, "completed"},
      {last, nullptr, "completed"},  // the series is used up
  };
  // Seeding does not raise the revision, so each successful update must raise it by exactly one
  // from here.
  std::uint64_t expected_revision = revision();
  for (const Case& c : cases) {
    // Completing the daily task moves it to its next occurrence, keeps it needs-action and answers
    // the new due in "advancedTo". The other two become completed with "advancedTo" null.
    const auto answer = ok("update_task", {{"id", c.href}, {"patch", {{"status", "completed"}}}});
    EXPECT_EQ(answer["advancedTo"], c.advanced_to) << c.href;
    EXPECT_EQ(answer["task"]["status"], c.status) << c.href;
    EXPECT_EQ(answer["revision"], ++expected_revision) << c.href;
  }
  // The stored task moved from 2025-03-01 to the next day.
  EXPECT_EQ(task(daily)->due, "2025-03-02");
}

TEST_F(TaskEditCommandTest, AnEmptyPatchIsStillAnEdit) {
  // An old LAST-MODIFIED is seeded so the edit's new modified time shows.
  const std::string href = seed(kWork, "a", "A", "LAST-MODIFIED:20250101T000000Z\r\n");
  // "summery" is not a known key, so the patch changes no field. The call still counts as an edit:
  // revision 2, modified set to the clock, state Modified, the etag kept for the push, and one
  // pending entry announced.
  const auto answer = ok("update_task", {{"id", href}, {"patch", {{"summery", "typo"}}}});
  EXPECT_EQ(answer["revision"], 2);
  EXPECT_EQ(answer["task"]["pending"], true);
  EXPECT_EQ(answer["task"]["summary"], "A");
  EXPECT_EQ(answer["task"]["modified"], "2025-03-01T08:15:00Z");
  EXPECT_EQ(entry(href)->state, tasks_core::EntryState::Modified);
  EXPECT_EQ(entry(href)->etag, "\"e-a\"");
  EXPECT_EQ(events_named("sync-status").back().payload["pending"], 1);
}

TEST_F(TaskEditCommandTest, ARefusedUpdateChangesNothingAndAnnouncesNothing) {
  // A Deleted tombstone is refused the same way as an href that was never stored.
  const std::string gone = seed(kWork, "gone", "Gone", "", tasks_core::EntryState::Deleted);
  const std::string archived = seed(kArchive, "old", "Old");
  const std::string a = seed(kWork, "a", "A");
  struct Case {
    std::string id;
    json patch;
    std::string message;
  };
  const std::vector<Case> cases = {
      {gone, {{"summary", "x"}}, "This task no longer exists"},
      {std::string(kWork) + "never.ics", json::object(), "This task no longer exists"},
      {archived, {{"summary", "x"}}, "\u201CArchive\u201D is read-only"},
      {a, {{"summary", "x"}, {"start", "tomorrow"}}, "invalid date 'tomorrow'"},
  };
  // The whole entry map is compared afterwards, so any partial write by a refused update would
  // show.
  const tasks_core::Store before = store_copy();
  for (const Case& c : cases) {
    EXPECT_EQ(call("update_task", {{"id", c.id}, {"patch", c.patch}}), (CommandReply{false, c.message})) << c.id;
  }
  const tasks_core::Store after = store_copy();
  EXPECT_EQ(after.entries, before.entries);
  EXPECT_EQ(after.revision, before.revision);
  EXPECT_TRUE(events().empty());
}

// ---- update_tasks ----

TEST_F(TaskEditCommandTest, UpdatesApplyAllOrNothing) {
  const std::string a = seed(kWork, "a", "A");
  const std::string b = seed(kHome, "b", "B");
  const std::string c = seed(kWork, "c", "C");
  const std::string gone = seed(kWork, "gone", "Gone", "", tasks_core::EntryState::Deleted);
  // Builds one element of the "updates" array.
  auto update = [](const std::string& id, json patch) { return json{{"id", id}, {"patch", std::move(patch)}}; };
  struct Case {
    const char* what;
    json updates;
    std::string message;
  };
  // Each batch fails partway, on its third, second or last update. Earlier updates in the batch
  // must not stay applied. The read-only seed is stored while the cases are built, so it is
  // already part of "before".
  const std::vector<Case> cases = {
      {"the third deleted",
       {update(a, {{"summary", "A1"}}), update(b, {{"summary", "B1"}}), update(gone, {{"summary", "x"}})},
       "This task no longer exists"},
      {"the second with an unreadable due",
       {update(a, {{"summary", "A1"}}), update(b, {{"due", "x"}}), update(c, {{"summary", "C1"}})},
       "invalid date 'x'"},
      {"a read-only list",
       {update(a, {{"summary", "A1"}}), update(seed(kArchive, "r", "R"), json::object())},
       "\u201CArchive\u201D is read-only"},
  };
  const tasks_core::Store before = store_copy();
  for (const Case& test : cases) {
    EXPECT_EQ(call("update_tasks", {{"updates", test.updates}}), (CommandReply{false, test.message})) << test.what;
    const tasks_core::Store after = store_copy();
    // Only the keys present before are compared; at() throws if a refused batch removed one.
    for (const auto& [key, entry] : before.entries) EXPECT_EQ(after.entries.at(key), entry) << test.what << " " << key;
    EXPECT_EQ(after.revision, before.revision) << test.what;
    EXPECT_TRUE(after.history.empty()) << test.what;
  }
  EXPECT_TRUE(events().empty());

  // The same id twice: each patch sees the one before; n updates raise the revision by n.
  const auto changes =
      ok("update_tasks",
         {{"updates",
           {update(a, {{"summary", "A1"}}), update(b, {{"priority", 3}}), update(a, {{"due", "2025-03-05"}})}}});
  // Three updates raise the revision by three. The second patch for "a" sees the summary set by
  // the first, so both changes survive.
  EXPECT_EQ(changes["to"], before.revision + 3);
  EXPECT_EQ(changes["from"], before.revision);
  EXPECT_EQ(task(a)->summary, "A1");
  EXPECT_EQ(task(a)->due, "2025-03-05");
  EXPECT_EQ(task(b)->priority, 3);
  // The whole batch makes a single status announcement.
  EXPECT_EQ(announcements(), 1u);
  // Told to every window before the answer, as far as the answer's revision.
  const auto told = events_named("changes");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].payload["to"], changes["to"]);
}

// Seeding leaves the revision at 1, so an empty batch answers from 1 to 1 with nothing changed or
// removed. It still announces the status once.
TEST_F(TaskEditCommandTest, NoUpdatesAnswerNoChangesAndStillAnnounce) {
  seed(kWork, "a", "A");
  const CommandReply reply = call("update_tasks", {{"updates", json::array()}});
  ASSERT_TRUE(reply.ok);
  const auto changes = nlohmann::json::parse(reply.body);
  EXPECT_EQ(changes["from"], 1);
  EXPECT_EQ(changes["to"], 1);
  EXPECT_TRUE(changes["tasks"].empty() && changes["removed"].empty());
  EXPECT_EQ(announcements(), 1u);
}

// ---- get_snapshot ----

// A load writes the tasks' text for the first snapshot: the first read answers with it when no
// task changed since, and either way the store keeps none of it afterwards.
TEST_F(TaskEditCommandTest, TheFirstSnapshotAfterALoadTakesTheLoadedTextAndKeepsNone) {
  // Both passes run in one fixture; the second re-seeds the same hrefs over the first pass's
  // entries.
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "a task changed after the load" : "no change after the load");
    const std::string a = seed(kWork, "a", "A");
    seed(kHome, "b", "B");
    // reindex_all stands in for a load here; the assertion checks that it wrote the loaded text.
    edit([](tasks_core::Store& store) { tasks_core::reindex_all(store); });
    ASSERT_TRUE(store_copy().loaded_tasks_json.has_value());
    if (changed) ok("update_task", {{"id", a}, {"patch", {{"summary", "A renamed"}}}});
    // The expected answer is built straight from the store under its mutex, after any edit.
    const std::string copied = [&] {
      auto store = shell.state().store.lock();
      return tasks_core::snapshot_to_json(tasks_core::snapshot_of_store(*store));
    }();
    // The first read must match it and drop the loaded text. The second read must give the same
    // answer without it.
    EXPECT_EQ(call("get_snapshot", json::object()), (CommandReply{true, copied}));
    EXPECT_FALSE(store_copy().loaded_tasks_json.has_value());
    EXPECT_EQ(call("get_snapshot", json::object()), (CommandReply{true, copied}));
  }
}

// ---- task_history ----

TEST_F(TaskEditCommandTest, AnEditOutsideTheMergeWindowAddsAVersion) {
  // History is listed newest first.
  const auto created = ok("create_task", {{"listId", kWork}, {"task", {{"summary", "Draft"}}}});
  const std::string id = created["task"]["id"];
  // Moves the clock 200 s past the creation, from 08:15:00 to 08:18:20, outside the merge window,
  // so the edit adds its own version.
  clock.advance(seconds(200));
  ok("update_task", {{"id", id}, {"patch", {{"summary", "Final"}, {"priority", 1}}}});

  const std::string task_tail = R"(","listId":"/dav.php/calendars/alice/work/",)";
  const std::string ident = std::string(R"({"id":"/dav.php/calendars/alice/work/)") + kUid + R"(.ics","uid":")" + kUid;
  // The edit is recorded with source "here" and the creation with "created". Both recorded tasks
  // show "pending" false, although the command answers showed true.
  EXPECT_EQ(call("task_history", {{"id", id}}),
            (CommandReply{true, std::string("[") + R"({"at":"2025-03-01T08:18:20Z","source":"here","task":)" + ident +
                                    task_tail +
                                    R"("summary":"Final","description":"","status":"needs-action","completed":false,)"
                                    R"("completedAt":null,"priority":1,"due":null,"start":null,"categories":[],)"
                                    R"("parentUid":null,"rrule":null,"created":"2025-03-01T08:15:00Z",)"
                                    R"("modified":"2025-03-01T08:18:20Z","sortOrder":null,"reminders":[],)"
                                    R"("planned":null,"plannedMinutes":null,"snoozedUntil":null,"pending":false}},)"
                                    R"({"at":"2025-03-01T08:15:00Z","source":"created","task":)" +
                                    ident + task_tail +
                                    R"("summary":"Draft","description":"","status":"needs-action","completed":false,)"
                                    R"("completedAt":null,"priority":0,"due":null,"start":null,"categories":[],)"
                                    R"("parentUid":null,"rrule":null,"created":"2025-03-01T08:15:00Z",)"
                                    R"("modified":"2025-03-01T08:15:00Z","sortOrder":null,"reminders":[],)"
                                    R"("planned":null,"plannedMinutes":null,"snoozedUntil":null,"pending":false}}])"}));
}

TEST_F(TaskEditCommandTest, AnEditInsideTheMergeWindowReplacesTheCreation) {
  const auto created = ok("create_task", {{"listId", kWork}, {"task", {{"summary", "Draft"}}}});
  const std::string id = created["task"]["id"];
  // Only 60 s later, inside the merge window. The edit replaces the creation's version, which
  // keeps its "created" source and 08:15:00 time but holds the new summary.
  clock.advance(seconds(60));
  ok("update_task", {{"id", id}, {"patch", {{"summary", "Final"}}}});

  const auto history = ok("task_history", {{"id", id}});
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]["source"], "created");
  EXPECT_EQ(history[0]["at"], "2025-03-01T08:15:00Z");
  EXPECT_EQ(history[0]["task"]["summary"], "Final");
}

TEST_F(TaskEditCommandTest, AnUnknownIdHasNoHistory) {
  // An unknown href and a seeded task that was never edited both answer an empty list. Seeding
  // records no history.
  EXPECT_EQ(call("task_history", {{"id", std::string(kWork) + "nothing.ics"}}), (CommandReply{true, "[]"}));
  EXPECT_EQ(call("task_history", {{"id", seed(kWork, "a", "A")}}), (CommandReply{true, "[]"}));
}
