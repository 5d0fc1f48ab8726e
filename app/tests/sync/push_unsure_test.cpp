// The push against a CalDAV server in memory when an answer is lost or carries no tag: the
// server's copy of the object settles what happened, and nothing is ever sent without a
// precondition to an object that may exist.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "push_fixture.hpp"
#include "store/conflicts.hpp"
#include "store/local_ops.hpp"

using namespace quorvel;
using namespace quorvel::test;
using tasks_core::CoreError;
using tasks_core::EntryState;
using tasks_core::Store;

namespace {

class PushUnsureTest : public PushChangesTest {
 protected:
  // The first request with this method is applied by the server, and its answer lost.
  void lose_answer_after_applying(const std::string& method) {
    auto lost = std::make_shared<bool>(false);
    server.set_override([this, method, lost](const ServedRequest& request) -> std::optional<ScriptedReply> {
      if (request.method != method || *lost) return std::nullopt;
      *lost = true;
      if (method == "DELETE") {
        server.remove(request.target);
      } else {
        server.put(request.target, request.body);
      }
      return ScriptedReply::with(ScriptedReply::Action::Close);
    });
  }
};

// The answer to a creation, an edit or a deletion is lost after the server applied it: the copy
// shows the write went through; no conflict, nothing sent twice.
TEST_F(PushUnsureTest, ALostAnswerIsSettledByTheServersCopy) {
  for (const char* method : {"PUT", "DELETE"}) {
    for (const bool created : {true, false}) {
      if (std::string(method) == "DELETE" && created) continue;
      SCOPED_TRACE(std::string(method) + (created ? " of a new task" : ""));
      std::string href;
      if (created) {
        href = with_store([&](Store& s) { return add_local(s, work, "New"); });
      } else {
        href = seed(work, std::string("t") + method, "Old");
        with_store([&](Store& s) {
          if (std::string(method) == "PUT") {
            edit_summary(s, href, "Edited");
          } else {
            delete_local(s, href);
          }
        });
      }
      server.clear_requests();
      lose_answer_after_applying(method);

      ASSERT_TRUE(push().ok());

      // A deletion looks at the object first.
      std::vector<std::string> expected{std::string(method) + " " + href, "GET " + href};
      if (std::string(method) == "DELETE") expected.insert(expected.begin(), "GET " + href);
      EXPECT_EQ(sent(), expected);
      EXPECT_EQ(pending(), 0u);
      with_store([&](Store& s) {
        EXPECT_TRUE(s.conflicts.empty());
        if (std::string(method) == "DELETE") {
          EXPECT_EQ(entry_of(s, href), nullptr);
        } else {
          EXPECT_EQ(entry_of(s, href)->etag, server.object(href)->etag);
        }
      });
      EXPECT_TRUE(memory.unsure_texts.empty());
      EXPECT_TRUE(memory.unsure_deletions.empty());
      EXPECT_TRUE(notices.empty());
    }
  }
}

// The connection dies before the server took the write: the copy shows nothing happened, the push
// ends as offline with the change pending, and the next push sends it once more.
TEST_F(PushUnsureTest, AWriteThatNeverArrivedEndsThePushAndIsSentAgain) {
  const std::string href = seed(work, "a", "Old");
  with_store([&](Store& s) { edit_summary(s, href, "Edited"); });
  auto closed = std::make_shared<bool>(false);
  server.set_override([closed](const ServedRequest& request) -> std::optional<ScriptedReply> {
    if (request.method != "PUT" || *closed) return std::nullopt;
    *closed = true;
    return ScriptedReply::with(ScriptedReply::Action::Close);
  });

  const auto outcome = push();
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().kind, CoreError::Kind::Network);
  EXPECT_EQ(pending(), 1u);
  EXPECT_TRUE(memory.unsure_texts.empty());  // the copy showed that nothing went through

  ASSERT_TRUE(push().ok());
  EXPECT_NE(server.object(href)->ics.find("SUMMARY:Edited"), std::string::npos);
  with_store([&](Store& s) { EXPECT_TRUE(s.conflicts.empty()); });
}

// A creation's connection closes before the server had it, and the look that follows fails too:
// the next push finds the object gone. The list's changes since the sync token kept before the
// write would tell "never stored" from "stored and deleted since"; the server answered none (the
// report is not supported, or no run listed a token): the creation is sent again, the far likelier
// case, under If-None-Match, and no conflict is shown.
TEST_F(PushUnsureTest, ACreationFoundGoneWithoutUsableSyncTokenIsSentAgain) {
  for (const bool token_kept : {false, true}) {
    SCOPED_TRACE(token_kept ? "the report refused" : "no token listed");
    memory = PushMemory{};
    if (token_kept) memory.list_sync_tokens[work] = "sync-1";
    const std::string href = with_store([&](Store& s) { return add_local(s, work, "New"); });
    auto step = std::make_shared<int>(0);
    server.set_override([step](const ServedRequest& request) -> std::optional<ScriptedReply> {
      if (request.method == "PUT" && *step == 0) {
        ++*step;
        return ScriptedReply::with(ScriptedReply::Action::Close);
      }
      if (request.method == "GET" && *step == 1) {
        ++*step;
        return ScriptedReply::answer(503, {}, "away");
      }
      if (request.method == "REPORT" && request.body.find("sync-collection") != std::string::npos) {
        return ScriptedReply::answer(501, {}, "no such report");
      }
      return std::nullopt;
    });
    ASSERT_FALSE(push().ok());
    EXPECT_EQ(memory.unsettled_creations.count(tasks_core::task_key(href)), 1u);
    EXPECT_EQ(memory.creation_sync_tokens.count(tasks_core::task_key(href)), token_kept ? 1u : 0u);
    server.clear_requests();

    ASSERT_TRUE(push().ok());
    std::vector<std::string> expected{"GET " + href, "PUT " + href};
    if (token_kept) expected.insert(expected.begin() + 1, "REPORT etags " + work);  // the sync-collection
    EXPECT_EQ(sent(), expected);
    for (const auto& request : server.requests()) {
      if (request.method == "PUT") {
        EXPECT_EQ(request.header("If-None-Match"), std::optional<std::string>("*"));
      }
    }
    ASSERT_TRUE(server.object(href).has_value());
    EXPECT_EQ(pending(), 0u);
    with_store([&](Store& s) { EXPECT_TRUE(s.conflicts.empty()); });
    server.set_override({});
  }
}

// A stored object whose answer names no entity tag is never left synced without one: its copy
// gives the tag.
TEST_F(PushUnsureTest, AnAnswerWithoutTagIsCompletedByTheServersCopy) {
  const std::string href = with_store([&](Store& s) { return add_local(s, work, "New"); });
  server.set_override([this](const ServedRequest& request) -> std::optional<ScriptedReply> {
    if (request.method != "PUT") return std::nullopt;
    server.put(request.target, request.body);
    return ScriptedReply::answer(201);
  });

  ASSERT_TRUE(push().ok());
  EXPECT_EQ(sent(), (std::vector<std::string>{"PUT " + href, "GET " + href}));
  with_store([&](Store& s) {
    EXPECT_EQ(entry_of(s, href)->state, EntryState::Synced);
    EXPECT_EQ(entry_of(s, href)->etag, server.object(href)->etag);
  });
}

// An edit whose entry lost its tag is never sent without If-Match: the server's copy is looked at
// first, and differing from every text of ours it makes a conflict; nothing is written.
TEST_F(PushUnsureTest, AnEditWithoutTagIsLookedAtFirst) {
  const std::string href = seed(work, "a", "Old");
  server.put(href, vtodo_text("a", "Theirs"));
  with_store([&](Store& s) {
    edit_summary(s, href, "Mine");
    s.entries.at(tasks_core::task_key(href)).etag.reset();
  });
  server.clear_requests();

  ASSERT_TRUE(push().ok());
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET " + href}));
  EXPECT_NE(server.object(href)->ics.find("SUMMARY:Theirs"), std::string::npos);
  with_store([&](Store& s) {
    EXPECT_EQ(summary_of(s, href), "Theirs");
    EXPECT_EQ(tasks_core::conflict_views(s).size(), 1u);
  });
}

// A deletion whose answer is lost while the server cannot be reached to look, then undone: the task
// comes back pending, not synced; once the server answers, the object the deletion removed is
// created again.
TEST_F(PushUnsureTest, AnUndoneDeletionOfUnknownOutcomeIsSettledByTheServer) {
  const std::string href = seed(work, "a", "Kept");
  const std::uint64_t token = with_store([&](Store& s) { return tasks_core::tombstone_tasks(s, {href}).value(); });
  auto deleted = std::make_shared<bool>(false);
  server.set_override([this, deleted](const ServedRequest& request) -> std::optional<ScriptedReply> {
    if (request.method == "DELETE") {
      server.remove(request.target);
      *deleted = true;
      return ScriptedReply::with(ScriptedReply::Action::Close);
    }
    if (request.method == "GET" && *deleted) return ScriptedReply::answer(503);
    return std::nullopt;
  });
  ASSERT_FALSE(push().ok());
  EXPECT_EQ(memory.unsure_deletions.count(tasks_core::task_key(href)), 1u);

  with_store([&](Store& s) {
    ASSERT_TRUE(tasks_core::restore_deleted(s, token).ok());
    EXPECT_EQ(entry_of(s, href)->state, EntryState::Modified);
  });
  server.set_override(nullptr);
  ASSERT_TRUE(push().ok());
  EXPECT_NE(server.object(href)->ics.find("SUMMARY:Kept"), std::string::npos);
  EXPECT_EQ(pending(), 0u);
  with_store([&](Store& s) { EXPECT_TRUE(s.conflicts.empty()); });
}

// A move into a list that already holds the task under another name takes that object over.
TEST_F(PushUnsureTest, AMoveTakesOverACopyAlreadyInItsNewList) {
  const std::string old_href = seed(work, "m", "Moved");
  const std::string leftover = home + "leftover.ics";
  server.put(leftover, server.object(old_href)->ics);
  with_store([&](Store& s) { ASSERT_TRUE(tasks_core::move_subtree(s, old_href, home).ok()); });
  server.clear_requests();

  ASSERT_TRUE(push().ok());
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET " + old_href, "DELETE " + old_href, "REPORT all " + home}));
  EXPECT_EQ(server.object_count(home), 1u);
  with_store([&](Store& s) {
    EXPECT_EQ(entry_of(s, leftover)->state, EntryState::Synced);
    EXPECT_EQ(entry_of(s, home + "m.ics"), nullptr);
    EXPECT_EQ(s.tasks.keys_with_uid("m").size(), 1u);
  });
  EXPECT_EQ(pending(), 0u);
}

}  // namespace
