// Work that must settle without asking the user, against each real test server: tasks added,
// edited, moved, deleted and undone while the server is stopped, a move whose old copy's deletion
// went through unanswered, a task deleted before its creation was sent, an undone deletion after
// later edits, and deletions whose answer was lost. Where no other writer touches a task, no
// conflict may be shown, every task stays in its list while it waits, and the store settles to
// what the server holds; where another client deleted it too, an undo never brings it back unseen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settling_server_fixture.hpp"

using namespace quorvel;
using namespace quorvel::test;
using tasks_core::Store;

namespace {

class SettleWithoutConflictServerTest : public SettlingServerTest {
 protected:
  // Settles the account as settle_and_check does; no conflict may be left.
  void settle_without_conflict() {
    settle_and_check();
    EXPECT_EQ(stored_conflicts(), 0u);
  }
};

// The server is stopped while the user adds, edits, moves, deletes and undoes: every push fails
// without reaching it, every task stays in its list, and once the server is back everything
// arrives as the user left it, with no conflict and no look at the server first.
TEST_P(SettleWithoutConflictServerTest, WorkDoneWhileTheServerIsStoppedArrivesWhenItIsBack) {
  const std::string edited = created_and_synced(list_a, "Edit me");
  const std::string moved = created_and_synced(list_a, "Move me");
  const std::string deleted = created_and_synced(list_a, "Delete me");
  const std::string undone = created_and_synced(list_a, "Delete and undo me");
  const std::string edited_uid = uid_of(edited);
  const std::string moved_uid = uid_of(moved);
  const std::string deleted_uid = uid_of(deleted);
  const std::string undone_uid = uid_of(undone);

  proxy->set_offline(true);
  std::string added;
  std::string added_and_edited;
  std::string added_and_deleted;
  std::string added_deleted_undone;
  with_store([&](Store& s) { added = add_local(s, list_a, "Offline task"); });
  push_now();
  EXPECT_EQ(status_state(), "offline");
  with_store([&](Store& s) {
    added_and_edited = add_local(s, list_b, "Offline draft");
    edit_summary(s, added_and_edited, "Offline final");
    edit_summary(s, edited, "Edited offline");
    ASSERT_TRUE(tasks_core::move_subtree(s, moved, list_b).ok());
    delete_local(s, deleted);
  });
  push_now();
  std::uint64_t undo_synced = 0;
  std::uint64_t undo_added = 0;
  with_store([&](Store& s) {
    undo_synced = tasks_core::tombstone_tasks(s, {undone}).value();
    added_and_deleted = add_local(s, list_a, "Added and deleted offline");
    delete_local(s, added_and_deleted);
    added_deleted_undone = add_local(s, list_b, "Added then deleted and undone offline");
    undo_added = tasks_core::tombstone_tasks(s, {added_deleted_undone}).value();
  });
  push_now();
  with_store([&](Store& s) {
    ASSERT_TRUE(tasks_core::restore_deleted(s, undo_synced).ok());
    ASSERT_TRUE(tasks_core::restore_deleted(s, undo_added).ok());
  });
  push_now();
  EXPECT_EQ(stored_conflicts(), 0u);

  const std::string added_uid = uid_of(added);
  const std::string added_and_edited_uid = uid_of(added_and_edited);
  const std::string added_deleted_undone_uid = uid_of(added_deleted_undone);
  const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> expected = {
      {added_uid, {"Offline task", list_a}},
      {added_and_edited_uid, {"Offline final", list_b}},
      {added_deleted_undone_uid, {"Added then deleted and undone offline", list_b}},
      {edited_uid, {"Edited offline", list_a}},
      {moved_uid, {"Move me", list_b}},
      {undone_uid, {"Delete and undo me", list_a}},
  };
  // Waiting, each task is in its list.
  for (const auto& [uid, task] : expected) EXPECT_EQ(shown_task(uid), task) << uid;
  EXPECT_EQ(local_copies(deleted_uid), 0u);

  proxy->set_offline(false);
  proxy->clear_requests();
  push_now();
  sync_ok();

  EXPECT_EQ(stored_conflicts(), 0u);
  for (const auto& [uid, task] : expected) {
    EXPECT_EQ(shown_task(uid), task) << uid;
    const auto copies = server_copies(uid);
    ASSERT_EQ(copies.size(), 1u) << uid;
    EXPECT_TRUE(contains(copies.front().ics, "SUMMARY:" + task.first)) << uid;
    EXPECT_EQ(copies.front().href.rfind(task.second, 0), 0u) << uid;
  }
  EXPECT_TRUE(server_copies(deleted_uid).empty());
  // Nothing sent while the server was stopped is unsure: the creations go straight out.
  for (const std::string& uid : {added_uid, added_and_edited_uid, added_deleted_undone_uid}) {
    const auto requests = requests_for(uid);
    ASSERT_FALSE(requests.empty()) << uid;
    EXPECT_EQ(requests.front().rfind("PUT ", 0), 0u) << requests.front();
  }
  settle_without_conflict();
}

// A move whose deletion of the old copy went through but whose answer was lost is done: the task
// is in its new list, once, with no conflict.
TEST_P(SettleWithoutConflictServerTest, AMoveWhoseOldCopyDeletionAnswerWasLostIsDone) {
  const std::string href = created_and_synced(list_a, "Moved once");
  const std::string uid = uid_of(href);
  fault_once("DELETE", href, fault(FaultKind::Dropped));
  with_store([&](Store& s) { ASSERT_TRUE(tasks_core::move_subtree(s, href, list_b).ok()); });
  push_now();
  sync_ok();

  EXPECT_EQ(stored_conflicts(), 0u);
  EXPECT_EQ(shown_task(uid), std::make_pair(std::string("Moved once"), list_b));
  const auto copies = server_copies(uid);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies.front().href.rfind(list_b, 0), 0u) << copies.front().href;
  settle_without_conflict();
}

// A task created and deleted before its creation was pushed needs no request at all; undoing the
// deletion simply creates it.
TEST_P(SettleWithoutConflictServerTest, ATaskDeletedBeforeItsCreationWasSentNeedsNoRequest) {
  std::string uid;
  std::uint64_t token = 0;
  with_store([&](Store& s) {
    const std::string href = add_local(s, list_a, "Short-lived");
    uid = s.tasks.find(tasks_core::task_key(href))->uid;
    token = tasks_core::tombstone_tasks(s, {href}).value();
  });
  push_now();
  EXPECT_TRUE(requests_for(uid).empty());
  EXPECT_EQ(pending(), 0u);

  with_store([&](Store& s) { ASSERT_TRUE(tasks_core::restore_deleted(s, token).ok()); });
  push_now();
  sync_ok();

  EXPECT_EQ(stored_conflicts(), 0u);
  EXPECT_EQ(shown_task(uid), std::make_pair(std::string("Short-lived"), list_a));
  EXPECT_EQ(server_copies(uid).size(), 1u);
  settle_without_conflict();
}

// A deletion met by another client's change (a real conflict), the task then edited, the deletion
// kept, and the first deletion undone: the task comes back with its newest text, holding the other
// client's change and the later edit.
TEST_P(SettleWithoutConflictServerTest, AnUndoneDeletionBringsBackTheNewestText) {
  const std::string href = created_and_synced(list_a, "Shared");
  const std::string uid = uid_of(href);
  with_store([&](Store& s) {
    tasks_core::TaskPatch done;
    done.status = tasks_core::TaskStatus::Completed;
    ASSERT_TRUE(tasks_core::edit_task(s, href, done).ok());
  });
  push_now();
  sync_ok();
  other_edits(href, "Theirs");

  std::uint64_t token = 0;
  with_store([&](Store& s) { token = tasks_core::tombstone_tasks(s, {href}).value(); });
  push_now();
  ASSERT_EQ(shown_conflicts().size(), 1u) << "a real conflict: the other client changed the task";
  with_store([&](Store& s) {
    tasks_core::TaskPatch reopen;
    reopen.status = tasks_core::TaskStatus::NeedsAction;
    ASSERT_TRUE(tasks_core::edit_task(s, href, reopen).ok());
  });
  push_now();
  with_store([&](Store& s) {
    ASSERT_EQ(s.conflicts.size(), 1u);
    const std::string id = s.conflicts.begin()->second.href;
    ASSERT_TRUE(tasks_core::settle_conflict(s, id, tasks_core::Resolution{tasks_core::Resolution::Mine{}}).ok());
  });
  push_now();
  with_store([&](Store& s) { ASSERT_TRUE(tasks_core::restore_deleted(s, token).ok()); });
  push_now();
  sync_ok();

  EXPECT_EQ(stored_conflicts(), 0u);
  with_store([&](Store& s) {
    const tasks_core::Task* task = nullptr;
    for (const auto& [key, t] : s.tasks) {
      if (t.uid == uid) task = &t;
    }
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->summary, "Theirs");
    EXPECT_FALSE(task->completed);
  });
  const auto copies = server_copies(uid);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(contains(copies.front().ics, "SUMMARY:Theirs"));
  EXPECT_FALSE(contains(copies.front().ics, "STATUS:COMPLETED"));
  settle_without_conflict();
}

// A deletion whose answer is lost: alone, it is done, and its undo brings the task back without a
// conflict; met by another client's deletion of the same object, it settles without a conflict
// too, but its undo shows that deletion instead of undoing it unseen.
TEST_P(SettleWithoutConflictServerTest, ADeletionWhoseAnswerWasLostSettlesAndItsUndoKeepsAnotherClientsDeletion) {
  struct Case {
    const char* summary;
    bool other_deletes_first;
  };
  for (const Case& c : {Case{"Deleted, answer lost", false}, Case{"Deleted on both sides, answer lost", true}}) {
    SCOPED_TRACE(c.summary);
    const std::string href = created_and_synced(list_a, c.summary);
    const std::string uid = uid_of(href);
    if (c.other_deletes_first) {
      const auto removed = other->send("DELETE", href, "", {"If-Match: " + only_copy(uid).etag});
      ASSERT_EQ(removed.status / 100, 2) << removed.status << removed.body;
    }
    fault_once("DELETE", href, fault(FaultKind::Dropped));
    std::uint64_t token = 0;
    with_store([&](Store& s) { token = tasks_core::tombstone_tasks(s, {href}).value(); });
    push_now();
    EXPECT_EQ(pending(), 0u);
    EXPECT_EQ(stored_conflicts(), 0u);
    EXPECT_TRUE(server_copies(uid).empty());

    with_store([&](Store& s) { ASSERT_TRUE(tasks_core::restore_deleted(s, token).ok()); });
    push_now();
    sync_ok();
    const auto views = shown_conflicts();
    const auto* conflict = shown_conflict_of(views, uid);
    if (c.other_deletes_first) {
      ASSERT_NE(conflict, nullptr) << "the other client's deletion is shown";
      ASSERT_TRUE(conflict->mine.has_value());
      EXPECT_FALSE(conflict->theirs.has_value());
      EXPECT_EQ(conflict->mine->summary, c.summary);
      EXPECT_TRUE(server_copies(uid).empty());
      settle_and_check();
    } else {
      EXPECT_EQ(conflict, nullptr);
      EXPECT_EQ(shown_task(uid), std::make_pair(std::string(c.summary), list_a));
      EXPECT_EQ(only_copy(uid).href, href);
      settle_without_conflict();
    }
  }
}

// A task moved while the server is stopped, whose old copy another client deletes, then deleted
// here and undone: the undo shows that deletion in a conflict instead of creating the task again.
TEST_P(SettleWithoutConflictServerTest, UndoingTheDeletionOfAMovedTaskDeletedElsewhereShowsAConflict) {
  const std::string href = created_and_synced(list_a, "Moved, then deleted");
  const std::string uid = uid_of(href);
  proxy->set_offline(true);
  with_store([&](Store& s) { ASSERT_TRUE(tasks_core::move_subtree(s, href, list_b).ok()); });
  const auto removed = other->send("DELETE", href, "", {"If-Match: " + only_copy(uid).etag});
  ASSERT_EQ(removed.status / 100, 2) << removed.status << removed.body;
  const std::string moved = href_of_uid(uid);
  std::uint64_t token = 0;
  with_store([&](Store& s) { token = tasks_core::tombstone_tasks(s, {moved}).value(); });
  push_now();
  proxy->set_offline(false);
  push_now();
  EXPECT_EQ(pending(), 0u);

  with_store([&](Store& s) { ASSERT_TRUE(tasks_core::restore_deleted(s, token).ok()); });
  push_now();
  sync_ok();
  const auto views = shown_conflicts();
  const auto* conflict = shown_conflict_of(views, uid);
  ASSERT_NE(conflict, nullptr) << "the other client's deletion is shown";
  ASSERT_TRUE(conflict->mine.has_value());
  EXPECT_FALSE(conflict->theirs.has_value());
  EXPECT_EQ(conflict->mine->list_id, list_b);
  EXPECT_TRUE(server_copies(uid).empty());
  settle_and_check();
}

// A task created here and deleted by another client before the next run: that run finds it gone,
// although a server that draws a list's ctag from its contents gives the list the very ctag it had
// before the creation. Kept as synced, the task would meet that deletion only when next edited, in
// a conflict with a deletion the user was never shown.
TEST_P(SettleWithoutConflictServerTest, ATaskCreatedHereAndDeletedElsewhereIsGoneAfterTheNextRun) {
  std::string href;
  with_store([&](Store& s) { href = add_local(s, list_a, "Created, deleted elsewhere"); });
  push_now();
  const std::string uid = uid_of(href);
  const auto removed = other->send("DELETE", href, "", {"If-Match: " + only_copy(uid).etag});
  ASSERT_EQ(removed.status / 100, 2) << removed.status << removed.body;
  sync_ok();

  EXPECT_EQ(local_copies(uid), 0u);
  EXPECT_EQ(stored_conflicts(), 0u);
  settle_without_conflict();
}

INSTANTIATE_TEST_SUITE_P(Servers, SettleWithoutConflictServerTest, ::testing::Values("baikal", "radicale"),
                         [](const auto& info) { return info.param; });

}  // namespace
