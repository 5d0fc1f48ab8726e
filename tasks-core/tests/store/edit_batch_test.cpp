/*
 * Tests edit_tasks, which applies a list of TaskUpdate patches to the store as a single step. The
 * fixture holds a plain task, a recurring task with a date-only due, a task not yet on the server,
 * a tombstone, a task in a read-only list and an entry whose text holds an event and no task. A
 * successful batch must leave the store exactly as the same edits made one by one with edit_task.
 * Any refused update must leave the whole store as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.hpp"
#include "result_checks.hpp"
#include "store/edit_batch.hpp"
#include "store/local_ops.hpp"
#include "store_fixtures.hpp"

using namespace tasks_core;
using namespace tasks_core::store_test;

namespace {

// Builds a patch that sets only the due text.
TaskPatch due_patch(std::string due) {
  TaskPatch patch;
  patch.due = Patch<std::string>::set(std::move(due));
  return patch;
}

struct EditBatchTest : ::testing::Test {
  EditBatchTest() {
    put_entry(store, a, kWork, vtodo("a", "A"));
    put_entry(store, b, kHome, vtodo("b", "B", "RRULE:FREQ=DAILY\r\nDUE;VALUE=DATE:20250301\r\n"));
    // This entry is Created, has no tag and has version 3, so edits to it must keep it Created.
    put_entry(store, c, kWork, vtodo("c", "C"), EntryState::Created, std::nullopt, 3);
    // A tombstone, so any update that names it is refused as a task that no longer exists.
    put_entry(store, dead, kWork, vtodo("dead", "Dead"), EntryState::Deleted);
    // This entry is in the archive list, which the error text below shows is read-only.
    put_entry(store, archived, kArchive, vtodo("r", "Read only"));
    // The text parses as a calendar but contains no task.
    put_entry(store, event, kWork, "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    // With next_version at 10, five updates must leave it at 15.
    store.next_version = 10;
  }

  Store store = store_with_lists();
  ScopedClock clock{base_time()};
  const std::string a = href_in(kWork, "a");
  const std::string b = href_in(kHome, "b");
  const std::string c = href_in(kWork, "c");
  const std::string dead = href_in(kWork, "dead");
  const std::string archived = href_in(kArchive, "r");
  const std::string event = href_in(kWork, "ev");
};

}  // namespace

// The batch leaves the store exactly as the same edits made one after the other at the same moment.
TEST_F(EditBatchTest, AppliesEveryPatchInOrderAsSingleEditsWould) {
  TaskPatch complete;
  complete.status = TaskStatus::Completed;
  // Task a is edited three times and c receives an empty patch, so both repeats and no-op patches
  // are covered.
  const std::vector<TaskUpdate> updates = {{a, summary_patch("A1")},
                                           {b, complete},
                                           {c, TaskPatch{}},
                                           {a, due_patch("2025-03-09")},
                                           {a, summary_patch("A2")}};

  // A copy edited one update at a time gives the expected result.
  Store one_by_one = store;
  for (const TaskUpdate& update : updates) ASSERT_TRUE(edit_task(one_by_one, update.id, update.patch).ok());

  ASSERT_TRUE(edit_tasks(store, updates).ok());
  expect_same_store(store, one_by_one);
  // Each update raises the revision once, the empty patch included: 1 + 5 = 6.
  EXPECT_EQ(store.revision, 1u + updates.size());
  EXPECT_EQ(store.next_version, 10u + updates.size());
  const Task* first = store.tasks.find(task_key(a));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->summary, "A2");
  EXPECT_EQ(first->due, "2025-03-09");
  // c was never uploaded, so its entry remains a creation after the edits.
  EXPECT_EQ(store.entries.at(task_key(c)).state, EntryState::Created);
}

TEST_F(EditBatchTest, ARefusedUpdateAnywhereChangesNothing) {
  struct Case {
    const char* what;
    std::vector<TaskUpdate> updates;
    std::string message;
  };
  // A failing update at the start, middle or end of a batch must all leave the store unchanged.
  const std::vector<Case> cases = {
      {"third deleted",
       {{a, summary_patch("x")}, {b, summary_patch("y")}, {dead, summary_patch("z")}},
       "This task no longer exists"},
      {"second unreadable date",
       {{a, summary_patch("x")}, {b, due_patch("x")}, {c, summary_patch("z")}},
       "invalid date 'x'"},
      {"same task, second patch bad",
       {{a, summary_patch("x")}, {a, due_patch("2024-02-30")}},
       "invalid date '2024-02-30'"},
      {"stored text no task",
       {{a, summary_patch("x")}, {event, summary_patch("y")}},
       "the calendar object does not contain a task"},
      {"read-only list", {{a, summary_patch("x")}, {archived, summary_patch("y")}}, "\u201CArchive\u201D is read-only"},
      {"unknown list", {{href_in("/gone/", "g"), summary_patch("y")}}, "This task no longer exists"},
      // The checks of every update come before any patch is worked out.
      {"check beats an earlier bad date",
       {{a, due_patch("x")}, {dead, summary_patch("y")}},
       "This task no longer exists"},
  };
  // One snapshot serves all cases, because a refused batch changes nothing and the store is reused
  // unchanged.
  const Store before = store;
  for (const Case& test : cases) {
    // The message is compared exactly, so the first failure by check order decides which error a
    // case gets.
    EXPECT_EQ(core_error_message(failure_of(edit_tasks(store, test.updates))), test.message) << test.what;
    expect_same_store(store, before);
  }
}

// An empty batch succeeds and changes nothing, not even the revision.
TEST_F(EditBatchTest, AnEmptyBatchChangesNothing) {
  const Store before = store;
  ASSERT_TRUE(edit_tasks(store, {}).ok());
  expect_same_store(store, before);
}
