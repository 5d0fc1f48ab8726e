// Another client deletes a task while it stands in a conflict between two texts, against each real
// test server: whatever the user does with the task meanwhile (an edit, a move, a move whose old
// copy's deletion the server would not take), the conflict becomes one with that deletion, the
// user's newest text its side, and nothing brings the task back on the server until the user
// chooses to keep it.
#include <gtest/gtest.h>

#include <string>

#include "settling_server_fixture.hpp"

using namespace quorvel;
using namespace quorvel::test;
using tasks_core::Store;

namespace {

class DeletedInConflictServerTest : public SettlingServerTest {
 protected:
  // The task's one conflict shows the deletion made elsewhere, with the user's text of `summary`
  // (and completed when `completed`) as its side; the task is on neither side, nothing is pending.
  void expect_deletion_shown(const std::string& uid, const std::string& summary, bool completed) {
    const auto views = shown_conflicts();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_FALSE(views[0].theirs.has_value()) << "the server's side is the deletion";
    ASSERT_TRUE(views[0].mine.has_value());
    EXPECT_EQ(views[0].mine->uid, uid);
    EXPECT_EQ(views[0].mine->summary, summary);
    EXPECT_EQ(views[0].mine->status == tasks_core::TaskStatus::Completed, completed);
    with_store([&](Store& s) {
      ASSERT_EQ(s.conflicts.size(), 1u);
      EXPECT_TRUE(s.conflicts.begin()->second.remote_deleted);
    });
    EXPECT_TRUE(server_copies(uid).empty()) << "the deletion made elsewhere stands";
    EXPECT_EQ(local_copies(uid), 0u);
    EXPECT_EQ(pending(), 0u);
  }

  // Keeping the user's side then brings the task back on the server, once, with that text.
  void keep_mine_and_check(const std::string& uid, const std::string& summary) {
    with_store([&](Store& s) {
      const std::string id = s.conflicts.begin()->second.href;
      ASSERT_TRUE(tasks_core::settle_conflict(s, id, tasks_core::Resolution{tasks_core::Resolution::Mine{}}).ok());
    });
    settle_and_check();
    EXPECT_EQ(stored_conflicts(), 0u);
    EXPECT_TRUE(contains(only_copy(uid).ics, "SUMMARY:" + summary));
  }

  // A task in a real conflict: the other client renamed it, the user completed it.
  std::string task_in_conflict(std::string& uid) {
    const std::string href = created_and_synced(list_a, "Shared");
    uid = uid_of(href);
    other_edits(href, "Theirs");
    with_store([&](Store& s) {
      tasks_core::TaskPatch done;
      done.status = tasks_core::TaskStatus::Completed;
      EXPECT_TRUE(tasks_core::edit_task(s, href, done).ok());
    });
    push_now();
    const auto views = shown_conflicts();
    EXPECT_EQ(views.size(), 1u);
    if (views.size() == 1) {
      EXPECT_TRUE(views[0].mine && views[0].theirs) << "a conflict between two texts";
    }
    return href;
  }
};

// The user edits or moves the task after the other client deleted it: the write finds the object
// gone, and the task is not created again.
TEST_P(DeletedInConflictServerTest, AnEditOrMoveAfterTheDeletionShowsTheDeletion) {
  enum class Then { EditTitle, Move };
  for (const Then then : {Then::EditTitle, Then::Move}) {
    SCOPED_TRACE(then == Then::EditTitle ? "the title edited" : "moved to the other list");
    if (then == Then::Move) {
      open_account();
      sync_ok();
    }
    std::string uid;
    const std::string href = task_in_conflict(uid);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(other->remove(href).status / 100, 2);

    with_store([&](Store& s) {
      if (then == Then::EditTitle) {
        edit_summary(s, href, "Renamed");
      } else {
        ASSERT_TRUE(tasks_core::move_subtree(s, href, list_b).ok());
      }
    });
    push_now();
    sync_ok();
    // The user's newest text: the completion the conflict held, renamed when the title was edited
    // (the rename went onto the user's side while the conflict waited).
    const std::string summary = then == Then::EditTitle ? "Renamed" : "Shared";
    ASSERT_NO_FATAL_FAILURE(expect_deletion_shown(uid, summary, true));
    push_now();
    sync_ok();
    ASSERT_NO_FATAL_FAILURE(expect_deletion_shown(uid, summary, true));
    keep_mine_and_check(uid, summary);
  }
}

// The task is moved while the other client's edit waits unseen: the move carries that edit into a
// conflict, the old copy's deletion is answered 503, and the other client then deletes the old
// copy. The moved task is not created over that deletion.
TEST_P(DeletedInConflictServerTest, AMoveWhoseOldCopyIsDeletedElsewhereMeanwhileShowsTheDeletion) {
  const std::string href = created_and_synced(list_a, "Shared");
  const std::string uid = uid_of(href);
  other_edits(href, "Theirs");
  fault_once("DELETE", href, fault(FaultKind::Unavailable));
  with_store([&](Store& s) { ASSERT_TRUE(tasks_core::move_subtree(s, href, list_b).ok()); });
  push_now();
  {
    const auto views = shown_conflicts();
    ASSERT_EQ(views.size(), 1u);
    ASSERT_TRUE(views[0].mine && views[0].theirs);
    EXPECT_EQ(views[0].theirs->summary, "Theirs");
  }
  ASSERT_EQ(other->remove(href).status / 100, 2);
  proxy->set_fault_plan({});
  sync_ok();

  ASSERT_NO_FATAL_FAILURE(expect_deletion_shown(uid, "Shared", false));
  push_now();
  sync_ok();
  ASSERT_NO_FATAL_FAILURE(expect_deletion_shown(uid, "Shared", false));
  keep_mine_and_check(uid, "Shared");
}

INSTANTIATE_TEST_SUITE_P(Servers, DeletedInConflictServerTest, ::testing::Values("baikal", "radicale"),
                         [](const auto& info) { return info.param; });

}  // namespace
