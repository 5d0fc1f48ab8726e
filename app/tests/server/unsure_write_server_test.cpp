// Writes whose answer is lost, refused by a precondition that nobody else broke, or overtaken by a
// move while under way, against each real test server: nothing the user did is lost, no task ends
// up twice, every conflict is shown, and the store settles to what the server holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settling_server_fixture.hpp"

using namespace quorvel;
using namespace quorvel::test;
using tasks_core::Store;

namespace {

class UnsureWriteServerTest : public SettlingServerTest {};

// A deletion whose answer is lost, then undone: the task is back, once, on both sides.
TEST_P(UnsureWriteServerTest, AnUndoneDeletionWhoseAnswerWasLostKeepsTheTaskOnce) {
  const std::string href = created_and_synced(list_a, "Keep me");
  const std::string uid = uid_of(href);
  fault_once("DELETE", href, fault(FaultKind::Dropped));
  std::uint64_t token = 0;
  with_store([&](Store& s) { token = tasks_core::tombstone_tasks(s, {href}).value(); });
  push_now();
  with_store([&](Store& s) { ASSERT_TRUE(tasks_core::restore_deleted(s, token).ok()); });
  push_now();
  sync_ok();

  EXPECT_EQ(local_copies(uid), 1u);
  EXPECT_EQ(server_copies(uid).size(), 1u);
  EXPECT_EQ(stored_conflicts(), 0u);
  settle_and_check();
}

// An edit refused with 412 although nobody changed the object: it reaches the server, or a
// conflict is shown; never a local text shown as synced that the server does not have.
TEST_P(UnsureWriteServerTest, AnEditRefusedByASpuriousPreconditionFailureStillLands) {
  const std::string href = created_and_synced(list_a, "Old title");
  const std::string uid = uid_of(href);
  fault_once("PUT", href, fault(FaultKind::Refused412));
  with_store([&](Store& s) { edit_summary(s, href, "New title"); });
  push_now();
  sync_ok();
  sync_ok();

  const auto views = shown_conflicts();
  const auto* conflict = shown_conflict_of(views, uid);
  if (conflict == nullptr) {
    EXPECT_TRUE(contains(only_copy(uid).ics, "SUMMARY:New title"));
  } else {
    ASSERT_TRUE(conflict->mine.has_value());
    EXPECT_EQ(conflict->mine->summary, "New title");
  }
  settle_and_check();
}

// The same with a deletion: the task is deleted on the server, or a conflict is shown.
TEST_P(UnsureWriteServerTest, ADeletionRefusedByASpuriousPreconditionFailureStillLands) {
  const std::string href = created_and_synced(list_a, "Delete me");
  const std::string uid = uid_of(href);
  fault_once("DELETE", href, fault(FaultKind::Refused412));
  with_store([&](Store& s) { delete_local(s, href); });
  push_now();
  sync_ok();
  sync_ok();

  const auto views = shown_conflicts();
  if (shown_conflict_of(views, uid) == nullptr) {
    EXPECT_TRUE(server_copies(uid).empty());
    EXPECT_EQ(local_copies(uid), 0u);
  }
  settle_and_check();
}

// A real conflict, then a further edit, which joins the user's side while the conflict waits (the
// server's copy stays as it is), then the user's side kept with a write whose answer is lost: the
// conflict and both edits survive until the choice, and both reach the server with it.
TEST_P(UnsureWriteServerTest, AConflictSurvivesALaterEditWhoseAnswerWasLost) {
  const std::string href = created_and_synced(list_a, "Shared");
  const std::string uid = uid_of(href);
  other_edits(href, "Theirs");
  with_store([&](Store& s) { edit_summary(s, href, "Mine"); });
  push_now();
  {
    const auto views = shown_conflicts();
    const auto* conflict = shown_conflict_of(views, uid);
    ASSERT_NE(conflict, nullptr) << "the conflict is shown once the push has met it";
    ASSERT_TRUE(conflict->mine && conflict->theirs);
    EXPECT_EQ(conflict->mine->summary, "Mine");
    EXPECT_EQ(conflict->theirs->summary, "Theirs");
  }

  with_store([&](Store& s) {
    tasks_core::TaskPatch due;
    due.due = tasks_core::Patch<std::string>::set("2026-03-01");
    ASSERT_TRUE(tasks_core::edit_task(s, href, due).ok());
  });
  push_now();
  sync_ok();
  {
    const auto views = shown_conflicts();
    const auto* conflict = shown_conflict_of(views, uid);
    ASSERT_NE(conflict, nullptr);
    ASSERT_TRUE(conflict->mine && conflict->theirs);
    EXPECT_EQ(conflict->mine->summary, "Mine");
    EXPECT_EQ(conflict->mine->due, "2026-03-01");
    EXPECT_EQ(conflict->theirs->summary, "Theirs");
    // The due date was set on the user's side; the server's copy waits for the choice.
    EXPECT_FALSE(contains(only_copy(uid).ics, "DUE;VALUE=DATE:20260301"));
  }

  fault_once("PUT", href, fault(FaultKind::Dropped));
  with_store([&](Store& s) {
    ASSERT_TRUE(tasks_core::settle_conflict(s, href, tasks_core::Resolution{tasks_core::Resolution::Mine{}}).ok());
  });
  push_now();
  sync_ok();
  const std::string stored = only_copy(uid).ics;
  EXPECT_TRUE(contains(stored, "SUMMARY:Mine"));
  EXPECT_TRUE(contains(stored, "DUE;VALUE=DATE:20260301"));
  settle_and_check();
}

// A creation whose answer is lost, then edited elsewhere and here: a conflict, never an
// unconditional PUT over the other client's edit.
TEST_P(UnsureWriteServerTest, ACreationWhoseAnswerWasLostIsNeverOverwrittenBlindly) {
  fault_once("PUT", list_a, fault(FaultKind::Dropped));
  std::string href;
  with_store([&](Store& s) { href = add_local(s, list_a, "Fresh"); });
  push_now();
  const std::string uid = uid_of(href);
  ASSERT_EQ(server_copies(uid).size(), 1u) << "the proxy forwarded the creation";
  other_edits(href, "Theirs");
  with_store([&](Store& s) { edit_summary(s, href, "Mine"); });
  push_now();
  sync_ok();

  EXPECT_TRUE(proxy->unconditional_writes().empty());
  EXPECT_TRUE(contains(only_copy(uid).ics, "SUMMARY:Theirs"));
  const auto views = shown_conflicts();
  const auto* conflict = shown_conflict_of(views, uid);
  ASSERT_NE(conflict, nullptr);
  ASSERT_TRUE(conflict->mine && conflict->theirs);
  EXPECT_EQ(conflict->mine->summary, "Mine");
  EXPECT_EQ(conflict->theirs->summary, "Theirs");
  settle_and_check();
}

// A creation without answer whose first look at the object fails too (the server went away): the
// next look finds the object gone. The list's changes since the run before tell what happened: a
// creation that never arrived is sent again (or, when the task was moved meanwhile, created in its
// new list only), with no conflict; one that was stored and then deleted by another client waits in
// a conflict with that deletion, and is not created over it.
TEST_P(UnsureWriteServerTest, ACreationFoundGoneAfterAnUnsureWriteIsJudgedByTheListsChanges) {
  enum class Then { NothingMore, Moved, DeletedElsewhere };
  for (const Then then : {Then::NothingMore, Then::Moved, Then::DeletedElsewhere}) {
    const bool arrived = then == Then::DeletedElsewhere;
    SCOPED_TRACE(arrived               ? "stored, then deleted elsewhere"
                 : then == Then::Moved ? "never reached the server, then moved"
                                       : "never reached the server");
    if (then != Then::NothingMore) {
      open_account();
      sync_ok();
    }
    faults_once({{"PUT", list_a, fault(arrived ? FaultKind::Dropped : FaultKind::Cut)},
                 {"GET", list_a, fault(FaultKind::Unavailable)}});
    std::string href;
    with_store([&](Store& s) { href = add_local(s, list_a, "Fresh"); });
    const std::string uid = uid_of(href);
    push_now();
    ASSERT_EQ(pending(), 1u);
    ASSERT_EQ(server_copies(uid).size(), arrived ? 1u : 0u);
    if (arrived) {
      ASSERT_EQ(other->remove(href).status / 100, 2);
    }
    if (then == Then::Moved) {
      with_store([&](Store& s) { ASSERT_TRUE(tasks_core::move_subtree(s, href, list_b).ok()); });
    }
    sync_ok();

    const auto views = shown_conflicts();
    if (arrived) {
      ASSERT_EQ(views.size(), 1u);
      EXPECT_FALSE(views[0].theirs.has_value());
      ASSERT_TRUE(views[0].mine.has_value());
      EXPECT_EQ(views[0].mine->summary, "Fresh");
      EXPECT_TRUE(server_copies(uid).empty());
      EXPECT_EQ(pending(), 0u);
    } else {
      EXPECT_TRUE(views.empty());
      EXPECT_EQ(stored_conflicts(), 0u);
      const ServerObject copy = only_copy(uid);
      EXPECT_TRUE(contains(copy.ics, "SUMMARY:Fresh"));
      EXPECT_EQ(copy.href.rfind(then == Then::Moved ? list_b : list_a, 0), 0u) << copy.href;
      for (const auto& request : proxy->requests()) {
        if (request.method == "PUT" && contains(request.target, uid)) {
          EXPECT_EQ(request.header("If-None-Match"), std::optional<std::string>("*"))
              << "a creation is never sent over an object";
        }
      }
    }
    settle_and_check();
  }
}

// An undone deletion whose new creation goes unanswered, and whose first look at the object fails
// too: the list's changes since the run before show the deletion, this program's own, which says
// nothing of the creation. It is sent again, with no conflict.
TEST_P(UnsureWriteServerTest, AnUndoneDeletionWhoseCreationWentUnansweredIsNoConflict) {
  const std::string href = created_and_synced(list_a, "Back again");
  const std::string uid = uid_of(href);
  std::uint64_t token = 0;
  with_store([&](Store& s) { token = tasks_core::tombstone_tasks(s, {href}).value(); });
  push_now();
  ASSERT_TRUE(server_copies(uid).empty());
  faults_once({{"PUT", list_a, fault(FaultKind::Cut)}, {"GET", list_a, fault(FaultKind::Unavailable)}});
  with_store([&](Store& s) { ASSERT_TRUE(tasks_core::restore_deleted(s, token).ok()); });
  push_now();
  ASSERT_EQ(pending(), 1u);
  sync_ok();

  EXPECT_TRUE(shown_conflicts().empty());
  EXPECT_EQ(stored_conflicts(), 0u);
  EXPECT_TRUE(contains(only_copy(uid).ics, "SUMMARY:Back again"));
  settle_and_check();
}

// A completion refused with 412 while the task is moved meanwhile: one copy, in the target list.
TEST_P(UnsureWriteServerTest, AMoveDuringARefusedCompletionLeavesOneCopyInTheTargetList) {
  const std::string href = created_and_synced(list_a, "Moving target");
  const std::string uid = uid_of(href);
  other_edits(href, "Theirs");
  with_store([&](Store& s) {
    tasks_core::TaskPatch done;
    done.status = tasks_core::TaskStatus::Completed;
    ASSERT_TRUE(tasks_core::edit_task(s, href, done).ok());
  });
  FaultDecision decision = fault(FaultKind::Slow);
  decision.kind = FaultKind::Refused412;
  decision.while_held = [&] {
    with_store([&](Store& s) { ASSERT_TRUE(tasks_core::move_subtree(s, href, list_b).ok()); });
  };
  fault_once("PUT", href, decision);
  push_now();
  push_now();
  sync_ok();

  EXPECT_EQ(local_copies(uid), 1u);
  EXPECT_EQ(href_of_uid(uid).rfind(list_b, 0), 0u) << href_of_uid(uid);
  EXPECT_EQ(only_copy(uid).href.rfind(list_b, 0), 0u);
  settle_and_check();
}

// A move whose deletion of the old copy is refused with 412: one copy once settled.
TEST_P(UnsureWriteServerTest, AMoveWhoseOldCopyDeletionIsRefusedLeavesOneCopy) {
  const std::string href = created_and_synced(list_a, "Moved once");
  const std::string uid = uid_of(href);
  fault_once("DELETE", href, fault(FaultKind::Refused412));
  with_store([&](Store& s) { ASSERT_TRUE(tasks_core::move_subtree(s, href, list_b).ok()); });
  push_now();
  sync_ok();
  settle_and_check();

  EXPECT_EQ(local_copies(uid), 1u);
  EXPECT_EQ(only_copy(uid).href.rfind(list_b, 0), 0u);
}

// A conflict moves with its task: keeping mine afterwards saves my text in the new list, once.
TEST_P(UnsureWriteServerTest, KeepingMineAfterAMoveSavesMyTextInTheTargetList) {
  const std::string href = created_and_synced(list_a, "Conflicted");
  const std::string uid = uid_of(href);
  other_edits(href, "Theirs");
  with_store([&](Store& s) { edit_summary(s, href, "Mine"); });
  push_now();
  ASSERT_EQ(stored_conflicts(), 1u);
  with_store([&](Store& s) { ASSERT_TRUE(tasks_core::move_subtree(s, href, list_b).ok()); });
  push_now();
  with_store([&](Store& s) {
    ASSERT_EQ(s.conflicts.size(), 1u);
    const std::string id = s.conflicts.begin()->second.href;
    ASSERT_TRUE(tasks_core::settle_conflict(s, id, tasks_core::Resolution{tasks_core::Resolution::Mine{}}).ok());
  });
  push_now();
  sync_ok();

  EXPECT_EQ(local_copies(uid), 1u);
  const ServerObject copy = only_copy(uid);
  EXPECT_EQ(copy.href.rfind(list_b, 0), 0u) << copy.href;
  EXPECT_TRUE(contains(copy.ics, "SUMMARY:Mine"));
  settle_and_check();
}

// Subtasks deleted and pushed, but refused with 412 (one spuriously, one because the other client
// had changed it), their parent then moved with whatever came back, then the deletion undone: one
// copy of each.
TEST_P(UnsureWriteServerTest, UndoingASubtaskDeletionAfterItsParentMovedLeavesOneCopyOfEach) {
  const std::string parent = created_and_synced(list_a, "Parent");
  const std::string parent_uid = uid_of(parent);
  std::vector<std::string> children;
  with_store([&](Store& s) {
    for (const char* summary : {"Child one", "Child two"}) {
      tasks_core::NewTask task;
      task.summary = summary;
      task.parent_uid = parent_uid;
      children.push_back(tasks_core::add_task(s, list_a, task).value().id);
    }
  });
  push_now();
  sync_ok();
  const std::string first_uid = uid_of(children[0]);
  const std::string second_uid = uid_of(children[1]);
  other_edits(children[1], "Child two, theirs");

  fault_once("DELETE", children[0], fault(FaultKind::Refused412));
  std::uint64_t token = 0;
  with_store([&](Store& s) { token = tasks_core::tombstone_tasks(s, children).value(); });
  push_now();
  with_store([&](Store& s) { ASSERT_TRUE(tasks_core::move_subtree(s, parent, list_b).ok()); });
  with_store([&](Store& s) { ASSERT_TRUE(tasks_core::restore_deleted(s, token).ok()); });
  push_now();
  sync_ok();

  for (const std::string& uid : {parent_uid, first_uid, second_uid}) {
    EXPECT_EQ(local_copies(uid), 1u) << uid;
    EXPECT_EQ(server_copies(uid).size(), 1u) << uid;
  }
  settle_and_check();
}

// A move into a list that already holds a copy of the task under another name (left there by an
// earlier interrupted move or by another client): the move settles with one copy, and does not
// repeat a notice at every push.
TEST_P(UnsureWriteServerTest, AMoveIntoAListHoldingALeftoverCopySettles) {
  const std::string href = created_and_synced(list_a, "Leftover");
  const std::string uid = uid_of(href);
  const std::string text = only_copy(uid).ics;
  const auto put = other->put(list_b + "leftover-" + uid + ".ics", text);
  ASSERT_EQ(put.status / 100, 2) << put.status << put.body;

  with_store([&](Store& s) { ASSERT_TRUE(tasks_core::move_subtree(s, href, list_b).ok()); });
  push_now();
  push_now();
  sync_ok();
  push_now();
  sync_ok();

  EXPECT_EQ(pending(), 0u);
  EXPECT_EQ(local_copies(uid), 1u);
  EXPECT_EQ(only_copy(uid).href.rfind(list_b, 0), 0u);
  EXPECT_LE(app->events->named("notices").size(), 1u);
  settle_and_check();
}

// An edit whose answer is lost after an earlier edit went through, then one more edit: no conflict
// with oneself at any point.
TEST_P(UnsureWriteServerTest, ALostAnswerToMyOwnEditIsNoConflict) {
  const std::string href = created_and_synced(list_a, "First");
  const std::string uid = uid_of(href);
  with_store([&](Store& s) { edit_summary(s, href, "Second"); });
  push_now();
  fault_once("PUT", href, fault(FaultKind::Dropped));
  with_store([&](Store& s) { edit_summary(s, href, "Third"); });
  push_now();
  EXPECT_EQ(stored_conflicts(), 0u);
  with_store([&](Store& s) { edit_summary(s, href, "Fourth"); });
  push_now();
  sync_ok();

  EXPECT_EQ(stored_conflicts(), 0u);
  EXPECT_TRUE(contains(only_copy(uid).ics, "SUMMARY:Fourth"));
  with_store([&](Store& s) { EXPECT_EQ(summary_of(s, href), "Fourth"); });
  settle_and_check();
}

INSTANTIATE_TEST_SUITE_P(Servers, UnsureWriteServerTest, ::testing::Values("baikal", "radicale"),
                         [](const auto& info) { return info.param; });

}  // namespace
